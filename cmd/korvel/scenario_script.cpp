// Reading and checking scenario files (see scenario_script.h).
#include "cmd/korvel/scenario_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/core/type_registry.h"
#include "engine/core/value.h"
#include "engine/host/host.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/type_cast.h"
#include "engine/ui/ui_rect.h"
#include "korvel/app/page.h"
#include "korvel/ui/ui_text_button.h"

namespace korvel::cli {
namespace {

// Splits a line into words at spaces; "double quotes" anywhere in a word keep spaces (`\"` and
// `\\` inside them are escapes), so `title="Cellar news"` is one word.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a backslash takes whatever character follows it literally, so the
            // three characters `a\"` add `a"` without closing the quote. A backslash that ends the
            // line has nothing to escape and is kept as itself.
            if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // Runs of separators yield no empty words, because a word is pushed only while inWord
            // is set. The carriage return counts as a separator, so files with CRLF line ends
            // split like the others.
            if (inWord) words.push_back(std::move(word));
            // The string may just have been moved from, which leaves its content unspecified, so
            // it is cleared before it is used again.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            // Opening a quote already starts a word, even when nothing stands between the quotes.
            // That is how `title=""` keeps its empty value and a lone `""` becomes an empty word.
            quoted = inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "a quoted text is not closed";
        return false;
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

// Succeeds only when the whole text is one finite number: "12px" stops before the end, and "inf"
// or "nan" parse but fail isfinite. A leading space or plus sign is refused too. `out` may already
// be written when this returns false, as with "12px".
bool ParseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseSeconds(const std::string& text, double& out, std::string& error) {
    if (!ParseNumber(text, out) || out < 0 || out > 3600) {
        error = "\"" + text + "\" is not a number of seconds (0 to 3600)";
        return false;
    }
    return true;
}

// Splits at the first comma, so "120,45" gives x 120 and y 45, while "1,2,3" fails because "2,3"
// is not one number. `out` is set only on success.
bool ParsePoint(const std::string& text, engine::Vec2& out) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    double x = 0, y = 0;
    if (!ParseNumber(text.substr(0, comma), x) || !ParseNumber(text.substr(comma + 1), y))
        return false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// Reads two hex digits per channel, from offsets 1, 3 and 5: "#FF8000" gives 255, 128, 0. Upper
// and lower case digits both work.
bool ParseColour(const std::string& text, std::array<std::uint8_t, 3>& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (int c = 0; c < 3; ++c) {
        unsigned value = 0;
        const char* first = text.data() + 1 + 2 * c;
        const auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
        // A pair such as "1G" parses its first digit without an error code; only the end pointer
        // shows that the second one was not used.
        if (ec != std::errc() || ptr != first + 2) return false;
        out[c] = static_cast<std::uint8_t>(value);
    }
    return true;
}

// Puts one space between words, so runs of spaces in the line shrink to one unless they were
// quoted.
std::string JoinFrom(const std::vector<std::string>& words, std::size_t first) {
    std::string joined;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first) joined += ' ';
        joined += words[i];
    }
    return joined;
}

// Reads a condition from words[first...]; `used` is how many words it took.
bool ParseCondition(const std::vector<std::string>& words, std::size_t first, Condition& c,
                    std::size_t& used, std::string& error) {
    if (first >= words.size()) {
        error =
            "a condition is missing (page, event, events, active, inactive, log, opened, value, "
            "colour or onscreen)";
        return false;
    }
    const std::string& kind = words[first];
    // Tells whether the n-th word after the kind exists. It has to run before words[first + n] is
    // read, since nothing else guards the index.
    const auto need = [&](std::size_t n, const char* what) {
        if (first + n < words.size()) return true;
        error = "\"" + kind + "\" needs " + what;
        return false;
    };
    // Kind and argument make two words; the kinds that take more raise the count in their own
    // branch. The callers rely on it to find what follows the condition.
    used = 2;
    if (kind == "page") {
        c.kind = Condition::Kind::Page;
    } else if (kind == "event") {
        c.kind = Condition::Kind::Event;
    } else if (kind == "active") {
        c.kind = Condition::Kind::Active;
    } else if (kind == "inactive") {
        c.kind = Condition::Kind::Inactive;
    } else if (kind == "log") {
        c.kind = Condition::Kind::Log;
    } else if (kind == "opened") {
        c.kind = Condition::Kind::Opened;
    } else if (kind == "onscreen") {
        c.kind = Condition::Kind::Onscreen;
    } else if (kind == "value") {
        c.kind = Condition::Kind::Value;
        if (!need(2, "PATH:Type.field and the value")) return false;
        c.text = words[first + 2];
        used = 3;
        // The dot is searched for from the colon on, so a dot in an object name does not count:
        // "/HUD/Score.v2" alone is refused, "/HUD/Score.v2:Label.text" passes. A colon in first
        // place would leave the path empty.
        const auto colon = words[first + 1].find(':');
        if (colon == std::string::npos || colon == 0 ||
            words[first + 1].find('.', colon) == std::string::npos) {
            error = "\"" + words[first + 1] + "\" is not PATH:Type.field";
            return false;
        }
    } else if (kind == "events") {
        c.kind = Condition::Kind::Events;
        if (!need(2, "an event name and a count")) return false;
        double n = 0;
        // Only whole counts pass, and the upper limit keeps the conversion to int below in range.
        if (!ParseNumber(words[first + 2], n) || n < 0 || n != std::floor(n) || n > 1e6) {
            error = "\"" + words[first + 2] + "\" is not a count of events";
            return false;
        }
        c.count = static_cast<int>(n);
        used = 3;
    } else if (kind == "colour" || kind == "color") {
        c.kind = Condition::Kind::Colour;
        if (!need(2, "an object path and a colour #RRGGBB")) return false;
        if (!ParseColour(words[first + 2], c.rgb)) {
            error = "\"" + words[first + 2] + "\" is not a colour #RRGGBB";
            return false;
        }
        used = 3;
        // The tolerance is optional, and the word "within" is left for the wait step's time limit.
        // In `wait colour /A #FF0000 10 within 5` the condition takes four words and leaves
        // "within 5"; without the 10 it takes three.
        if (first + 3 < words.size() && words[first + 3] != "within") {
            double tolerance = 0;
            if (!ParseNumber(words[first + 3], tolerance) || tolerance < 0 || tolerance > 255) {
                error = "\"" + words[first + 3] + "\" is not a colour tolerance (0 to 255)";
                return false;
            }
            // A fraction is cut off, so 12.7 becomes 12.
            c.tolerance = static_cast<int>(tolerance);
            used = 4;
        }
    } else {
        error = "unknown condition \"" + kind +
                "\" (expected page, event, events, active, inactive, log, opened, value, "
                "colour or onscreen)";
        return false;
    }
    // This is the first length check for the kinds with a single argument, such as page or log;
    // the others have already asked for more words.
    if (!need(1, "a name, path or text")) return false;
    c.arg = words[first + 1];
    // A quoted empty text counts as a word, so the length check alone would let it through.
    if (c.arg.empty()) {
        error = "\"" + kind + "\" needs a name, path or text";
        return false;
    }
    return true;
}

// Needs at least one word; ParseScenarioText ensures that by skipping blank lines. On failure the
// step may be half filled, and the caller drops it.
bool ParseStep(const std::vector<std::string>& words, ScenarioStep& s, std::string& error) {
    const std::string& verb = words[0];
    const auto exactly = [&](std::size_t n, const char* usage) {
        if (words.size() == n + 1) return true;
        error = "usage: " + std::string(usage);
        return false;
    };
    if (verb == "tap") {
        s.kind = ScenarioStep::Kind::Tap;
        // The four-word form is tested first, because the usage check below accepts just one
        // argument.
        if (words.size() == 4 && words[2] == "link") {
            s.path = words[1];
            s.link = words[3];
            return true;
        }
        if (!exactly(1, "tap OBJECT_PATH | tap OBJECT_PATH link TEXT | tap X,Y")) return false;
        // A comma marks a screen point unless the text starts with a slash. An object whose name
        // holds a comma therefore has to be given by its path from the root.
        if (words[1].find(',') != std::string::npos && words[1][0] != '/') {
            if (!ParsePoint(words[1], s.point)) {
                error = "\"" + words[1] + "\" is not a screen point X,Y";
                return false;
            }
        } else {
            s.path = words[1];
        }
        return true;
    }
    if (verb == "back") {
        s.kind = ScenarioStep::Kind::Back;
        s.key = engine::Key::Escape;
        return exactly(0, "back");
    }
    if (verb == "key") {
        s.kind = ScenarioStep::Kind::Key;
        if (!exactly(1, "key NAME")) return false;
        if (!engine::ParseKey(words[1], s.key)) {
            error = "unknown key \"" + words[1] + "\"";
            return false;
        }
        return true;
    }
    if (verb == "type") {
        s.kind = ScenarioStep::Kind::Type;
        if (words.size() < 2) {
            error = "usage: type TEXT";
            return false;
        }
        s.text = JoinFrom(words, 1);
        return true;
    }
    if (verb == "push") {
        s.kind = ScenarioStep::Kind::Push;
        for (std::size_t i = 1; i < words.size(); ++i) {
            // Only the first equals sign splits, so `url=a=b` gives the key "url" and the value
            // "a=b". An empty value is allowed, an empty key is not.
            const auto eq = words[i].find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "\"" + words[i] + "\" is not KEY=VALUE";
                return false;
            }
            const std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
            // The keys id, title and body fill fields of their own, where a repeated key replaces
            // the earlier value. Other keys go to the data list in the order written, repeats
            // included. A title or body marks the push as having a notification, even when its
            // value is empty.
            if (key == "id") {
                s.pushId = value;
            } else if (key == "title") {
                s.pushTitle = value;
                s.hasNotification = true;
            } else if (key == "body") {
                s.pushBody = value;
                s.hasNotification = true;
            } else {
                s.pushData.emplace_back(key, value);
            }
        }
        return true;
    }
    if (verb == "camera") {
        s.kind = ScenarioStep::Kind::Camera;
        if (!exactly(1, "camera SOURCE")) return false;
        s.text = words[1];
        return true;
    }
    if (verb == "screenshot") {
        s.kind = ScenarioStep::Kind::Screenshot;
        if (!exactly(1, "screenshot NAME")) return false;
        s.text = words[1];
        for (const char c : s.text) {
            // This keeps path separators, dots and spaces out of the name. The cast is needed
            // because isalnum is undefined for negative char values, which bytes outside ASCII can
            // be.
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
                error = "a screenshot name has letters, digits, - and _ only";
                return false;
            }
        }
        return true;
    }
    if (verb == "wait") {
        // A single argument that reads as a number is a fixed delay; anything else is taken as a
        // condition. `wait 5` pauses five seconds, and `wait -1` still comes here, so the message
        // is about seconds and not about an unknown condition.
        if (words.size() == 2) {
            double seconds = 0;
            if (ParseNumber(words[1], seconds)) {
                s.kind = ScenarioStep::Kind::Wait;
                return ParseSeconds(words[1], s.seconds, error);
            }
        }
        s.kind = ScenarioStep::Kind::WaitFor;
        // The default limit holds unless a "within" clause below overwrites it.
        s.seconds = kDefaultWaitSeconds;
        std::size_t used = 0;
        if (!ParseCondition(words, 1, s.condition, used, error)) return false;
        // The condition starts at word 1, so the next unread word is at 1 + used. For `wait page
        // Home within 5` that is index 3, and the clause must then end the line exactly: 3 + 2
        // equals the five words.
        std::size_t next = 1 + used;
        if (next < words.size()) {
            if (words[next] != "within" || next + 2 != words.size()) {
                error = "usage: wait CONDITION [within SECONDS]";
                return false;
            }
            return ParseSeconds(words[next + 1], s.seconds, error);
        }
        return true;
    }
    if (verb == "expect") {
        s.kind = ScenarioStep::Kind::Expect;
        std::size_t used = 0;
        if (!ParseCondition(words, 1, s.condition, used, error)) return false;
        // An expect step has no time limit, so a trailing "within 5" is refused here like any
        // other leftover word.
        if (1 + used != words.size()) {
            error = "usage: expect CONDITION";
            return false;
        }
        return true;
    }
    error = "unknown step \"" + verb +
            "\" (expected tap, back, key, type, push, camera, wait, expect or screenshot)";
    return false;
}

// Searches depth first, the object itself before its children, and returns the first match in that
// order; null when no name matches.
engine::SceneObject* FindNamed(engine::SceneObject& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (engine::Transform* child : o.transform().children())
        if (engine::SceneObject* found = FindNamed(child->sceneObject(), name)) return found;
    return nullptr;
}

}  // namespace

engine::SceneObject* FindScenarioObject(const engine::World& world, const std::string& path) {
    if (path.empty()) return nullptr;
    // Without a leading slash the whole text is one object name looked for anywhere in the scene,
    // so "Menu/Play" does not act as a path.
    if (path.front() != '/') {
        for (engine::SceneObject* root : world.RootObjects())
            if (engine::SceneObject* found = FindNamed(*root, path)) return found;
        return nullptr;
    }
    std::vector<std::string> segments;
    std::stringstream parts(path.substr(1));
    // A trailing slash adds no segment, so "/Menu/" equals "/Menu", and "/" alone gives none and
    // finds nothing. A doubled slash does add an empty segment, which only an object with an empty
    // name matches.
    for (std::string part; std::getline(parts, part, '/');) segments.push_back(part);
    if (segments.empty()) return nullptr;
    // Several roots may share a name: when the rest of the path is not found under one, the next
    // is tried. Below the root, the first child with the right name is followed.
    for (engine::SceneObject* root : world.RootObjects()) {
        if (root->name() != segments[0]) continue;
        engine::SceneObject* at = root;
        for (std::size_t i = 1; at && i < segments.size(); ++i) {
            engine::SceneObject* next = nullptr;
            for (engine::Transform* child : at->transform().children())
                if (child->sceneObject().name() == segments[i]) {
                    next = &child->sceneObject();
                    break;
                }
            at = next;
        }
        if (at) return at;
    }
    return nullptr;
}

std::vector<std::string> LinkTexts(const std::string& richText) {
    std::vector<std::string> texts;
    for (const auto& link : korvel::Vemora::UITextButton::FindLinks(richText)) {
        // A link's own text may hold markup of its own (bold, size): only the letters count.
        std::string plain;
        bool inTag = false;
        // Both ends of the range belong to the link, hence the comparison with `<=`.
        for (std::int32_t i = link.si; i <= link.ei; ++i) {
            const char c = richText[static_cast<std::size_t>(i)];
            // The flag is set before the append and cleared after it, so both angle brackets are
            // dropped along with the tag: "ab<b>cd</b>" becomes "abcd".
            if (c == '<') inTag = true;
            if (!inTag) plain += c;
            if (c == '>') inTag = false;
        }
        texts.push_back(std::move(plain));
    }
    return texts;
}

// Splits the text at the first colon and then at the first dot after it: "/HUD/Score:Label.text"
// reads field "text" of component type "Label" on the object "/HUD/Score". `out` is left alone
// when it returns false.
bool ReadSceneValue(const engine::World& world, const std::string& watch, std::string& out) {
    const auto colon = watch.find(':');
    engine::SceneObject* object = FindScenarioObject(world, watch.substr(0, colon));
    if (!object || colon == std::string::npos) return false;
    const std::string rest = watch.substr(colon + 1);
    const auto dot = rest.find('.');
    if (dot == std::string::npos) return false;
    const std::string typeName = rest.substr(0, dot), field = rest.substr(dot + 1);
    for (const auto& c : object->components()) {
        bool matches = false;
        // Walks up the base types, so a component also matches under the name of a type it derives
        // from.
        for (const engine::TypeInfo* t = &c->Type(); t && !matches; t = t->base())
            matches = t->name() == typeName;
        // The first matching component decides the result; if it lacks the field, later components
        // of the same type are not tried.
        if (!matches) continue;
        // The enabled state is read through Behaviour and not through the field table, so asking
        // for it on a component that is not a Behaviour fails.
        if (field == "enabled") {
            const auto* b = dynamic_cast<const engine::Behaviour*>(c.get());
            if (!b) return false;
            out = b->enabled() ? "true" : "false";
            return true;
        }
        // The field is looked up on the component's actual type, even when the text named one of
        // its bases.
        const engine::FieldInfo* info = c->Type().FindField(field);
        engine::Value v;
        if (!info || !info->Get(*c, v)) return false;
        out = engine::ToString(v);
        return true;
    }
    return false;
}

bool ParseScenarioText(const std::string& text, const std::filesystem::path& file, Scenario& out,
                       std::string& error) {
    // Clears whatever an earlier parse left in `out`. After a failure it holds the lines read up
    // to the bad one, so callers should use it only on success.
    out = Scenario{};
    out.file = file;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so that the number in messages
        // matches the file.
        ++number;
        const auto fail = [&](const std::string& what) {
            error = file.string() + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        const auto first = line.find_first_not_of(" \t\r");
        // A # starts a comment only as the first visible character, which leaves colours such as
        // #FF8000 usable later in a line. Skipping blank lines also guarantees that words[0]
        // exists below.
        if (first == std::string::npos || line[first] == '#') continue;
        std::string problem;
        if (!SplitWords(line, words, problem)) return fail(problem);
        if (words[0] == "scene") {
            // Scene and size describe the whole run, so they are refused once a step has been
            // read. Given twice before that, the last one wins.
            if (!out.steps.empty()) return fail("\"scene\" comes before the first step");
            if (words.size() != 2) return fail("usage: scene FILE");
            out.scene = words[1];
            continue;
        }
        if (words[0] == "size") {
            if (!out.steps.empty()) return fail("\"size\" comes before the first step");
            if (words.size() != 2) return fail("usage: size WIDTHxHEIGHT");
            int width = 0, height = 0;
            // The parsed width and height serve only to reject a bad size early; the text itself
            // is what gets stored.
            if (!engine::host::ParseScreenSize(words[1], width, height, problem))
                return fail("size: " + problem);
            out.size = words[1];
            continue;
        }
        // The same word has two meanings: before the first step it sets the scenario's camera,
        // afterwards it is a step that switches it. With a wrong number of words it falls through
        // to ParseStep, which reports the usage.
        if (words[0] == "camera" && out.steps.empty() && words.size() == 2) {
            out.camera = words[1];
            continue;
        }
        ScenarioStep step;
        step.line = number;
        // Keeps the step as written, without its indentation or the carriage return of a CRLF
        // file.
        step.source = line.substr(first);
        while (!step.source.empty() && step.source.back() == '\r') step.source.pop_back();
        if (!ParseStep(words, step, problem)) return fail(problem);
        out.steps.push_back(std::move(step));
    }
    // A file with only comments and settings is refused; no single line is at fault, so the
    // message has no line number.
    if (out.steps.empty()) {
        error = file.string() + ": the scenario has no steps";
        return false;
    }
    return true;
}

// Binary mode hands the bytes over unchanged on every platform; the parser deals with carriage
// returns itself.
bool ParseScenario(const std::filesystem::path& file, Scenario& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseScenarioText(text, file, out, error);
}

// Stops at the first step that cannot work and names its line. Objects must exist when this runs,
// so a step naming one that is created later is refused. Taps on a point and the conditions event,
// events, log and opened are not checked here, as they name nothing in the scene tree.
bool CheckScenarioAgainstScene(const Scenario& scenario, const engine::World& world,
                               std::string& error) {
    // Pages are known by the name of the object that carries the Page component, so a page
    // condition takes that name and not a path.
    std::set<std::string> pages;
    for (engine::SceneObject* root : world.RootObjects())
        for (korvel::Page* page : root->GetComponentsInChildren<korvel::Page>(true))
            pages.insert(page->sceneObject().name());
    for (const ScenarioStep& s : scenario.steps) {
        const auto fail = [&](const std::string& what) {
            error = scenario.file.string() + ":" + std::to_string(s.line) + ": " + what;
            return false;
        };
        // Value conditions are left out because their argument is PATH:Type.field and not a plain
        // path; they get their own check below.
        const bool pathed =
            (s.kind == ScenarioStep::Kind::Tap && !s.path.empty()) ||
            ((s.kind == ScenarioStep::Kind::WaitFor || s.kind == ScenarioStep::Kind::Expect) &&
             (s.condition.kind == Condition::Kind::Active ||
              s.condition.kind == Condition::Kind::Inactive ||
              s.condition.kind == Condition::Kind::Colour ||
              s.condition.kind == Condition::Kind::Onscreen));
        const std::string& path = s.kind == ScenarioStep::Kind::Tap ? s.path : s.condition.arg;
        if (pathed) {
            engine::SceneObject* object = FindScenarioObject(world, path);
            if (!object) return fail("no object \"" + path + "\" in the scene");
            // Active and inactive conditions need just the object, while a tap, a colour or an
            // onscreen test needs a rectangle to locate on the screen.
            const bool needsRect = s.kind == ScenarioStep::Kind::Tap ||
                                   s.condition.kind == Condition::Kind::Colour ||
                                   s.condition.kind == Condition::Kind::Onscreen;
            if (needsRect && !engine::As<engine::UIRect>(&object->transform()))
                return fail("\"" + path + "\" has no UI rectangle to find on the screen");
            if (s.kind == ScenarioStep::Kind::Tap && !s.link.empty()) {
                const auto* button = object->GetComponent<korvel::Vemora::UITextButton>();
                if (!button) return fail("\"" + path + "\" has no rich-text link button");
                // The link must equal the visible text in full, case included, as the button's
                // text stands at the time of this check.
                const auto links = LinkTexts(button->text());
                if (std::find(links.begin(), links.end(), s.link) == links.end())
                    return fail("\"" + path + "\" has no link \"" + s.link + "\"");
            }
        }
        std::string value;
        // Only whether the value can be read matters here; what it is now is thrown away, since it
        // may change before the step runs.
        if ((s.kind == ScenarioStep::Kind::WaitFor || s.kind == ScenarioStep::Kind::Expect) &&
            s.condition.kind == Condition::Kind::Value &&
            !ReadSceneValue(world, s.condition.arg, value))
            return fail("\"" + s.condition.arg + "\" names no object, component type or field");
        if ((s.kind == ScenarioStep::Kind::WaitFor || s.kind == ScenarioStep::Kind::Expect) &&
            s.condition.kind == Condition::Kind::Page && !pages.count(s.condition.arg))
            return fail("no page or popup \"" + s.condition.arg + "\" in the scene");
    }
    return true;
}

}  // namespace korvel::cli

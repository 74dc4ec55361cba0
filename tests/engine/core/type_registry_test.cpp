// Registered fields by name: member fields and getter/setter properties, declared on the type or
// on a base, read and written through SetFieldValue/GetFieldValue (the path animation and scene
// events take), including a type whose Object part is not its first base.
#include "engine/core/type_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/type_builder.h"

namespace engine {

class PropertyBase : public Object {
    KORVEL_TYPE(PropertyBase, Object);
    PropertyBase() = default;
    float gain() const { return gain_; }
    void SetGain(float g) {
        gain_ = g;
        ++setterCalls;
    }
    int count = 0;
    int setterCalls = 0;

  private:
    float gain_ = 1;
};
KORVEL_REGISTER(PropertyBase) {
    type.Property("gain", &Self::gain, &Self::SetGain);
    KORVEL_FIELD(count);
}

// Something with state of its own ahead of the Object part.
struct Payload {
    virtual ~Payload() = default;
    double padding[3] = {1, 2, 3};
};

class PropertyDerived : public Payload, public PropertyBase {
    KORVEL_TYPE(PropertyDerived, PropertyBase);
    PropertyDerived() = default;
    const std::string& label() const { return label_; }
    void SetLabel(std::string l) { label_ = std::move(l) + "!"; }

  private:
    std::string label_;
};
KORVEL_REGISTER(PropertyDerived) {
    type.Property("label", &Self::label, &Self::SetLabel);
}

namespace {

struct FieldCase {
    const char* name;
    bool derived;  // on a PropertyDerived (Object not its first base) or a PropertyBase
    const char* field;
    Value value;
    Value expected;   // read back by name
    int setterCalls;  // calls of SetGain
};

class FieldByName : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldByName, IsWrittenThroughItsSetterAndReadBack) {
    const FieldCase& c = GetParam();
    PropertyBase base;
    PropertyDerived derived;
    PropertyBase& target = c.derived ? derived : base;
    Object& object = target;
    ASSERT_TRUE(SetFieldValue(object, c.field, c.value));
    Value out;
    ASSERT_TRUE(GetFieldValue(object, c.field, out));
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(target.setterCalls, c.setterCalls);
    EXPECT_EQ(derived.padding[2], 3) << "nothing written beside the object";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldByName,
    ::testing::Values(FieldCase{"OwnProperty", false, "gain", Value(0.25f), Value(0.25f), 1},
                      FieldCase{"IntWidensToAFloatProperty", false, "gain", Value(2), Value(2.0f),
                                1},
                      FieldCase{"OwnMember", false, "count", Value(7), Value(7), 0},
                      FieldCase{"PropertyOfTheBase", true, "gain", Value(0.5f), Value(0.5f), 1},
                      FieldCase{"MemberOfTheBase", true, "count", Value(3), Value(3), 0},
                      FieldCase{"PropertyOfTheDerived", true, "label", Value(std::string("on")),
                                Value(std::string("on!")), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldByName, AMissingFieldOrAWrongKindChangesNothing) {
    PropertyDerived derived;
    EXPECT_FALSE(SetFieldValue(derived, "volume", Value(0.5f)));
    EXPECT_FALSE(SetFieldValue(derived, "gain", Value(std::string("loud"))));
    EXPECT_FALSE(SetFieldValue(derived, "label", Value(3)));
    EXPECT_EQ(derived.gain(), 1);
    EXPECT_EQ(derived.setterCalls, 0);
    EXPECT_EQ(derived.label(), "");
}

TEST(FieldByName, FindFieldSearchesTheBaseChainNearestFirst) {
    const TypeInfo& type = PropertyDerived::StaticType();
    ASSERT_EQ(type.base(), &PropertyBase::StaticType());
    EXPECT_EQ(type.FindField("gain"), PropertyBase::StaticType().FindField("gain"));
    EXPECT_EQ(type.FindField("label")->kind(), ValueKind::String);
    EXPECT_EQ(type.FindField("none"), nullptr);
    EXPECT_EQ(type.AllFields().size(), 3u);
}

}  // namespace
}  // namespace engine

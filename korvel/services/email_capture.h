#pragma once
// EmailCapture: posts a sweepstakes entry as a URL-encoded HTTPS form to the deployment's
// form-collection endpoint. The component only owns the post routine; it lives on its own
// persistent object "EmailCapture", made on first use. The entry's personal data is never
// written to the log. Main thread only.
#include <string>
#include <vector>

#include "engine/net/web_request.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"

namespace korvel {

class EmailCapture : public engine::Behaviour {
    KORVEL_TYPE(EmailCapture, engine::Behaviour);

    EmailCapture() = default;

    // The single component; made with its persistent object on first use. Null without a World.
    static EmailCapture* Instance();
    // The six form fields in their posted order: email, name, phone, age, gender, promotions
    // ("Y" or "N").
    static std::vector<engine::net::FormField> BuildForm(const std::string& email,
                                                         const std::string& name,
                                                         const std::string& phone, int age,
                                                         const std::string& gender,
                                                         bool recievePromotions);
    // Builds the form and starts the post on Instance; returns at once.
    static void PostData(const std::string& email, const std::string& name,
                         const std::string& phone, int age, const std::string& gender,
                         bool recievePromotions);
    // The post: sends the form, waits, logs a network error's text. The request is aborted when
    // the routine is stopped first.
    engine::Routine Post(std::vector<engine::net::FormField> form);

  private:
    friend struct EmailCaptureStatics;
};

}  // namespace korvel

/*
 * Sends a person's contact details to the app's form collection address as a POST request.
 * PostData builds the fields, then starts Post as a routine on the shared instance, so the caller
 * does not wait for the reply and gets no result back.
 */
#include "korvel/services/email_capture.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/net/await.h"
#include "engine/scene/ref.h"
#include "engine/scene/world.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/persistent_instance.h"

namespace korvel {

namespace {

engine::Ref<EmailCapture>& InstanceRef() {
    static engine::Ref<EmailCapture> _instance;
    return _instance;
}

}  // namespace

KORVEL_STATIC_RESET(EmailCaptureState) {
    InstanceRef().reset();
}

KORVEL_REGISTER(EmailCapture) {}

EmailCapture* EmailCapture::Instance() {
    return PersistentInstance(InstanceRef(), "EmailCapture");
}

std::vector<engine::net::FormField> EmailCapture::BuildForm(const std::string& email,
                                                            const std::string& name,
                                                            const std::string& phone, int age,
                                                            const std::string& gender,
                                                            bool recievePromotions) {
    // Form values are text, so an age of 34 is sent as "34"; an empty string still keeps its
    // field.
    return {{"email", email},   {"name", name},
            {"phone", phone},   {"age", std::to_string(age)},
            {"gender", gender}, {"promotions", recievePromotions ? "Y" : "N"}};
}

void EmailCapture::PostData(const std::string& email, const std::string& name,
                            const std::string& phone, int age, const std::string& gender,
                            bool recievePromotions) {
    EmailCapture* capture = Instance();
    // Without an instance there is nothing to host the routine, so no request is made.
    if (!capture) return;
    capture->StartRoutine(
        capture->Post(BuildForm(email, name, phone, age, gender, recievePromotions)));
}

// The form comes by value because the routine can outlive PostData, whose temporary vector is gone
// by the time the reply arrives.
engine::Routine EmailCapture::Post(std::vector<engine::net::FormField> form) {
    const std::string url = AppAddresses::Current().formCollection;
    // Held as a local across the wait, so the request is still there when its result is read by
    // reference below.
    engine::net::ScopedRequest request(
        engine::net::Send(engine::net::Request::PostForm(url, form)));
    co_await engine::net::Done(request.handle());
    const engine::net::WebResult& result = request.handle().Result();
    if (result.networkError) engine::Log::Error(result.error);
}

}  // namespace korvel

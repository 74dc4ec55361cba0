/*
 * Installs the network, text input and app modules before the age gate's own parts. A repeated
 * call returns at once, and the parts declared in the Vemora namespace go through a helper that
 * lives there.
 */
#include "korvel/agegate/module.h"

#include "engine/core/install.h"
#include "engine/net/module.h"
#include "korvel/app/module.h"
#include "platform/textinput/module.h"

namespace korvel::Vemora {
// The parts defined in the Vemora namespace.
void InstallAgeGateParts() {
    KORVEL_INSTALL(GeoIp);
    KORVEL_INSTALL(GeoIpState);
}
}  // namespace korvel::Vemora

namespace korvel {

void InstallAgeGate() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallNet();
    platform::textinput::Install();
    InstallApp();
    KORVEL_INSTALL(AgeGatePage);
    KORVEL_INSTALL(AgeGateUtilsState);
    KORVEL_INSTALL(BirthDateState);
    KORVEL_INSTALL(RegionUtilsState);
    Vemora::InstallAgeGateParts();
}

}  // namespace korvel

#pragma once
// The choice both layout scalers share: cover the screen with the reference area (cutting off
// what does not fit the screen's aspect) or fit the whole reference area inside the screen.
namespace korvel {

enum class ScaleMode {
    expand = 0,  // the reference area covers the screen: the larger of the two axis ratios
    shrink = 1,  // the whole reference area is visible: the smaller of the two axis ratios
};

}  // namespace korvel

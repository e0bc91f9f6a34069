#pragma once
#include "platform/Components.h"

namespace kestrova {

// One cell of the profile editor's avatar grid: the picture and the frame
// whose colour marks the selection.
class ProfilePictureController : public Component {
public:
    Ref<Image> picture;
    Ref<Image> frame;
};

}  // namespace kestrova

#pragma once

// Source shared by the lash-root search and the main pass: the main uniform
// block, the face frame and the eye-contour helpers. Internal to render/.
namespace fx::shaders {
extern const char *const faceCommon;
extern const char *const mainMakeup;
extern const char *const mainBody;
} // namespace fx::shaders

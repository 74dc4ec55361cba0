#pragma once
// The AR engine as the app sees it: its initialisation state with the started notification, the
// camera device's focus modes, the image tracker, every image-target component, and the
// notification after each update of the targets' poses. Runs in the World's AR-update phase:
// the tracker's latest results are applied to the image targets (poses, status changes), then
// the after-update callbacks run. All of it on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/ar/vision/camera_source.h"

namespace platform::ar {

class ImageTracker;
class ImageTargetBehaviour;
class ArCameraBehaviour;

enum class InitState { NotInitialized, Initializing, Initialized };

// The camera device behind the AR camera.
class CameraDevice {
  public:
    // Asks for a focus mode: forwarded to the running source (false when it has no such
    // control); with no source running it is kept for the next one and true is returned.
    static bool SetFocusMode(FocusMode mode);
    // The mode last asked for.
    static FocusMode focusMode();
};

class ArEngine {
  public:
    static InitState State();
    // Starts initialisation (when not initialised); it completes in the next AR update, which
    // then runs the started callbacks.
    static void Initialize();
    // Adds a callback for the started notification. Registered after the engine has started,
    // it runs once in the next AR update. Returns an id for UnregisterStarted.
    static int RegisterStarted(std::function<void()> callback);
    static void UnregisterStarted(int id);

    // Adds a callback run after each AR update in which the camera runs (after status changes).
    static int RegisterTrackablesUpdated(std::function<void()> callback);
    static void UnregisterTrackablesUpdated(int id);

    static ImageTracker& Tracker();
    // Every image-target component alive, in creation order.
    static const std::vector<ImageTargetBehaviour*>& ImageTargets();

    // Folders searched for a data set loaded by bare name (ROOT/NAME/dataset.json). Default:
    // $KORVEL_DATASETS_DIR, the compiled data sets of the build, then content/datasets.
    static void SetDataSetRoots(std::vector<std::string> roots);
    static std::vector<std::string> DataSetRoots();

    // Camera source for AR cameras whose own setting is empty (the host's --camera option).
    static void SetDefaultCameraSource(std::string spec);
    static const std::string& DefaultCameraSource();
    // Worker-thread tracking (in a window) or synchronous (headless, default).
    static void SetThreaded(bool threaded);
    static bool Threaded();

    // The AR-update phase (installed as a World hook; tests may call it directly).
    static void Update();
};

}  // namespace platform::ar

// An animation-controller file loaded and its value asked for at a few times,
// each a new frame, as the effect controllers' expressions ask for it.
#include "animation/KCXControllerManager.h"
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    KCXControllerManager manager;
    manager.load(fuzzInputFile(data, size, "input.kcx").c_str());
    if (KCXController* controller = manager.getController())
        for (float t : {0.0f, 40.0f, 1000.0f, -5.0f, 1e9f}) {
            controller->setDirty();
            controller->getValue(t);
        }
    return 0;
}

// An effect-controller file loaded, its expressions prepared, the controller
// given to a descriptor of its kind and updated at a few times.
#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerManager.h"
#include "fuzz/FuzzInput.h"
#include "script/ScriptEffectDesc.h"
#include "script/ScriptMixDesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    KECXControllerManager manager;
    manager.load(fuzzInputFile(data, size, "input.kecx").c_str());
    KECXController* controller = manager.getController();
    if (!controller)
        return 0;
    controller->setupExpressions();
    controller->prepareExpressions();
    ScriptEffectColorDesc colour;
    ScriptMixBlitDesc mix;
    ScriptEffectDemoSpe01Desc demo;
    colour.setController(controller);
    mix.setController(controller);
    demo.setController(controller);
    controller->prepare();
    for (float t : {0.0f, 250.0f, 1e6f}) {
        controller->m_time1 = t;
        controller->m_time2 = t + 100.0f;
        controller->update();
    }
    return 0;
}

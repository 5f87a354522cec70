// The colour, mix and special-effect controllers: keys bound by name, values
// written into the descriptor that accepted the controller.
#include "core/Messages.h"
#include "effectctl/KECXControllerEffectColor.h"
#include "effectctl/KECXControllerEffectDemoSpe01.h"
#include "effectctl/KECXControllerManager.h"
#include "effectctl/KECXControllerMixBlit.h"
#include "script/ScriptEffectDesc.h"
#include "script/ScriptMixDesc.h"
#include "support/KecxBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The six values the three descriptors carry, so each case can check every field, not only the one
// its key names.
enum class Field { Red, Green, Blue, Opacity, Intensity, Phase };

// One descriptor of each kind with its line values, and the field a case reads.
struct Descriptors {
    ScriptEffectColorDesc colour;
    ScriptMixBlitDesc mix;
    ScriptEffectDemoSpe01Desc demo;

    // Each field starts at a different value, so a write into the wrong field shows up as a
    // changed number.
    Descriptors()
    {
        colour.m_red = 0.1f;
        colour.m_green = 0.2f;
        colour.m_blue = 0.3f;
        mix.setOpacity(0.4f);
        demo.m_intensity = 0.6f;
        demo.m_phase = 0.7f;
    }
    float get(Field f) const
    {
        switch (f) {
        case Field::Red: return colour.m_red;
        case Field::Green: return colour.m_green;
        case Field::Blue: return colour.m_blue;
        case Field::Opacity: return mix.getOpacity();
        case Field::Intensity: return demo.m_intensity;
        case Field::Phase: return demo.m_phase;
        }
        return 0.0f;
    }
    // The descriptor of the controller's kind accepts it, then it prepares,
    // as the script's descriptor sections do.
    void bind(KECXController* controller)
    {
        // The controller's type picks the descriptor. A type matching none of the three reaches no
        // descriptor but is still prepared.
        switch (controller->m_type) {
        case KECXController::TYPE_EFFECT_COLOR: colour.setController(controller); break;
        case KECXController::TYPE_MIX_BLIT: mix.setController(controller); break;
        case KECXController::TYPE_EFFECT_DEMOSPE01: demo.setController(controller); break;
        default: break;
        }
        // Prepare runs after the descriptor accepted the controller. Without a descriptor, update
        // writes nothing and returns 0.
        controller->prepare();
    }
};

const Field kAllFields[] = {Field::Red, Field::Green, Field::Blue, Field::Opacity, Field::Intensity, Field::Phase};

// Writes the controller file to a scratch folder and loads it through the manager. When a
// controller was read, it sets up and prepares its expressions, so the tests only bind and update.
// The controller is reached through the returned manager.
std::unique_ptr<KECXControllerManager> loadController(const std::vector<KecxControllerEntry>& specs)
{
    auto manager = std::make_unique<KECXControllerManager>();
    ScratchFolder folder;
    manager->load(folder.write("c.kecx", kecxFile(specs)).c_str());
    if (KECXController* controller = manager->getController()) {
        controller->setupExpressions();
        controller->prepareExpressions();
    }
    return manager;
}

}  // namespace

// Types 1, 3 and 4 are the colour, mix and special controllers. Keys match whatever their case. An
// unknown key, empty ones included, logs one warning at bind, yet its value still lands in the
// first field of its class: Red, Opacity or Intensity.
TEST(KECXControllerKeys, EachKeyDrivesItsFieldAndNothingElse)
{
    // Expression time1 / 1000, evaluated at time1 = 250: 0.25 lands in the
    // field of the key, every other field keeps its line value.
    const struct {
        int type;
        const char* key;
        Field field;
        const char* caption;  // of the warning of an unknown key, else null
    } cases[] = {
        {1, "Red", Field::Red, nullptr},
        {1, "green", Field::Green, nullptr},
        {1, "BLUE", Field::Blue, nullptr},
        {1, "Alpha", Field::Red, "KECXControllerEffectColor"},
        {3, "Opacity", Field::Opacity, nullptr},
        {3, "oPaCiTy", Field::Opacity, nullptr},
        {3, "Alpha", Field::Opacity, "KECXControllerMixBlit"},
        {4, "Intensity", Field::Intensity, nullptr},
        {4, "PHASE", Field::Phase, nullptr},
        {4, "Alpha", Field::Intensity, "KECXControllerEffectDemoSpe01"},
        {4, "", Field::Intensity, "KECXControllerEffectDemoSpe01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.key);
        // A sink per case, so the count after bind covers only this case's load, setup and
        // prepare.
        RecordingSink sink;
        auto manager = loadController({KecxControllerEntry{c.type, {{c.key, "time1 / 1000"}}}});
        KECXController* controller = manager->getController();
        ASSERT_NE(controller, nullptr);
        Descriptors d;
        // A fresh, unbound set of descriptors holds the line values each untouched field must
        // keep.
        const Descriptors before;
        d.bind(controller);
        if (c.caption) {
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
            EXPECT_EQ(sink.messages()[0].caption, c.caption);
            EXPECT_EQ(sink.messages()[0].text, std::string("can t find param type: ") + c.key);
        } else {
            EXPECT_EQ(sink.count(), 0u);
        }
        // time1 is set on the controller directly: 250 / 1000 = 0.25.
        controller->m_time1 = 250.0f;
        // update returns the number of values it wrote: one record here.
        EXPECT_EQ(controller->update(), 1);
        for (Field f : kAllFields)
            EXPECT_EQ(d.get(f), f == c.field ? 0.25f : before.get(f)) << int(f);
    }
}

// Records run in file order. Blue is written 2 by the first record and then -1 by the last, so the
// later record of a field wins. Green reads time2: 75 / 100 = 0.75.
TEST(KECXControllerKeys, AllKeysOfTheColourControllerAndTheLaterOfOneKindStays)
{
    RecordingSink sink;
    // Combine modes 1 and 2 change nothing here: the values are written as they are.
    auto manager = loadController({KecxControllerEntry{
        1, {{"blue", "2", 1}, {"RED", "0.5", 2}, {"Green", "time2 / 100"}, {"Blue", "0 - 1"}}}});
    Descriptors d;
    d.bind(manager->getController());
    manager->getController()->m_time2 = 75.0f;
    // Four records, four writes, blue counted twice.
    EXPECT_EQ(manager->getController()->update(), 4);
    EXPECT_EQ(d.colour.m_red, 0.5f);
    EXPECT_EQ(d.colour.m_green, 0.75f);
    EXPECT_EQ(d.colour.m_blue, -1.0f);  // 2 first, then -1
    EXPECT_EQ(sink.count(), 0u);
}

// Prepared without any descriptor accepting it, the controller writes nothing and does not
// evaluate its expressions either, so both stored values stay 0.
TEST(KECXControllerKeys, WithoutADescriptorNothingIsWritten)
{
    RecordingSink sink;
    auto manager = loadController({KecxControllerEntry{4, {{"Intensity", "5"}, {"Phase", "6"}}}});
    KECXController* controller = manager->getController();
    controller->prepare();
    EXPECT_EQ(controller->update(), 0);
    // Nothing was evaluated either.
    EXPECT_EQ(controller->getParamValue(0), 0.0f);
    EXPECT_EQ(controller->getParamValue(1), 0.0f);
    EXPECT_EQ(sink.count(), 0u);
}

// A mix controller, id 3, is refused by the colour and special descriptors. Each refusal logs one
// message naming the descriptor, and neither keeps the controller.
TEST(KECXControllerKeys, ADescriptorOfAnotherKindRefusesTheControllerAndStaysUntouched)
{
    RecordingSink sink;
    auto manager = loadController({KecxControllerEntry{3, {{"Opacity", "0.25"}}}});
    KECXController* controller = manager->getController();
    Descriptors d;
    d.colour.setController(controller);
    d.demo.setController(controller);
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.messages()[0].text, "can t set pController with id: 3 to EffectColorDesc");
    EXPECT_EQ(sink.messages()[1].text, "can t set pController with id: 3 to EffectDemoSpe01Desc");
    controller->prepare();
    // No descriptor accepted it, so update writes nothing.
    EXPECT_EQ(controller->update(), 0);
    EXPECT_EQ(d.colour.getController(), nullptr);
    EXPECT_EQ(d.demo.getController(), nullptr);
}

// Both descriptor sets accept the same controller in turn. Only the second one's opacity becomes
// 0.125, and the first keeps 0.4.
TEST(KECXControllerKeys, TheLastDescriptorToAcceptAControllerIsTheOneItWrites)
{
    RecordingSink sink;
    auto manager = loadController({KecxControllerEntry{3, {{"Opacity", "0.125"}}}});
    KECXController* controller = manager->getController();
    Descriptors first;
    Descriptors second;
    first.bind(controller);
    second.bind(controller);
    controller->update();
    EXPECT_EQ(first.mix.getOpacity(), 0.4f);
    EXPECT_EQ(second.mix.getOpacity(), 0.125f);
}

// Each class reports how many key names it has and fills an array with them, spelled as shown.
// Three slots fit the largest table, the colour's.
TEST(KECXControllerKeys, TheNameTablesDescribeEachClass)
{
    KECXControllerEffectColor colour;
    KECXControllerMixBlit mix;
    KECXControllerEffectDemoSpe01 demo;
    const struct {
        const KECXController* controller;
        std::vector<std::string> names;
    } cases[] = {
        {&colour, {"Red", "Green", "Blue"}},
        {&mix, {"Opacity"}},
        {&demo, {"Intensity", "Phase"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.controller->getNbParamNames(), int(c.names.size()));
        StringC out[3];
        c.controller->getParamNames(out);
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(out[i].getName(), c.names[i].c_str());
    }
}

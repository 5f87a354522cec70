// The section readers of a script, in the order the engine reads them. Each
// finds its opening tag forward from where the previous section stopped.
#include "script/ScriptEngine.h"

#include "core/SoundManager.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"
#include "script/LineScanner.h"
#include "script/ScriptScanner.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A name word that a line lacks means no object, as "NULL" does.
struct Words {
    std::string key;
    // Every slot starts as "NULL", so a line with too few words hands the text "NULL" to setName
    // and to the lookups, which then return null without a warning.
    std::string w[4] = {"NULL", "NULL", "NULL", "NULL"};
};

// The pointer lives only as long as s; each use here ends within the loop pass or call that owns
// the string.
const char* text(const std::string& s) { return s.c_str(); }

// Looks a mode word up in a table; unknown words give the fallback.
struct ModeWord {
    const char* word;
    int value;
};

// The first matching word wins. On a miss, value is left as the caller set it, so the caller's
// fallback survives. The comparison is exact: "shade" does not match "SHADE".
template <size_t N>
bool findMode(const ModeWord (&table)[N], const std::string& word, int& value)
{
    for (const ModeWord& entry : table) {
        if (word == entry.word) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace

// The tags are built from name, "IMAGE" giving "<IMAGE>" and "</IMAGE>". A full section returns
// false even if lines were stored, so nothing of it is created; otherwise the result is whether
// any key line was found.
bool ScriptEngine::readSectionLines(ScriptScanner& scanner, const char* name, const char* key, int limit,
                                    std::vector<std::string>& lines)
{
    // The limit's name differs from the tag for a few sections.
    struct LimitName {
        const char* tag;
        const char* limit;
    };
    // Tags not listed keep their own name in the message: "2D" reports "nb >= MAX_NB_RES2D", while
    // "IMAGE" reports "nb >= MAX_NB_IMAGE".
    static const LimitName limitNames[] = {
        {"LAYER_DIMENSION", "LAYER_DIM"}, {"2D", "RES2D"}, {"3D", "RES3D"},
        {"LAYER_DEPENDENCY", "LAYER_DEP"}, {"LAYER_MANAGER", "LAYER_OPERATION"},
    };
    std::string open = std::string("<") + name + ">";
    std::string close = std::string("</") + name + ">";
    auto result = scanner.readSection(open.c_str(), key, close.c_str(), limit, lines);
    if (result == ScriptScanner::SECTION_FULL) {
        std::string limitName = name;
        for (const LimitName& entry : limitNames)
            if (limitName == entry.tag)
                limitName = entry.limit;
        warning(("nb >= MAX_NB_" + limitName).c_str());
        return false;
    }
    return !lines.empty();
}

// Without the MUSIC tag no sound manager exists and m_musicOffset stays 0. The file: line is
// searched for before the offset: line.
void ScriptEngine::readMusic(ScriptScanner& scanner)
{
    if (!scanner.searchExpression("<MUSIC>"))
        return;
    std::string line;
    if (scanner.searchExpressionLine("file:", line)) {
        std::string key, file = "NULL";
        LineScanner(line).word(key).word(file);
        // A file word of NULL, or none at all, leaves the engine on its tick clock.
        if (file != "NULL") {
            StringC path(file.c_str());
            path.findFile();
            m_pSoundManager = std::make_unique<SoundManager>();
            m_pSoundManager->load(path.getName());
        }
    }
    if (scanner.searchExpressionLine("offset:", line)) {
        std::string key;
        LineScanner(line).word(key).integer(m_musicOffset);
    }
    scanner.searchExpression("</MUSIC>");
}

// Example: a current directory of "/shows/demo" becomes "/shows/demo/data/kcx/", and
// "/shows/demo/" gets no second slash. The empty check comes first, so strlen(current) - 1 is
// never taken on an empty string; an empty directory gives "/data/kcx/". If the directory can't be
// read, the window and sound manager are still set but no controllers load.
void ScriptEngine::loadAnimationControllers()
{
    m_controllerManager.setWindow(m_window);
    m_controllerManager.setSoundManager(m_pSoundManager.get());
    // The current directory is the script's folder while it loads. It is a
    // path of this machine, so the folder below it is joined with this
    // machine's separator: the file names in messages then read as one path.
    StringC folder;
    if (!folder.getCurrentDirectory())
        return;
    const char* current = folder.getName();
    if (!*current || current[std::strlen(current) - 1] != '/')
        folder += "/";
    folder += "data/kcx/";
    m_controllerManager.load(folder);
}

void ScriptEngine::readLayerDimensions(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "LAYER_DIMENSION", "desc:", MAX_NB_LAYER_DIM, lines))
        return;
    m_layerDims.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_layerDims.size(); ++i) {
        Words words;
        ScriptLayerDim& dim = m_layerDims[i];
        // The layout is "desc: name width height". Dimensions must be read before every section
        // that looks one up by name.
        LineScanner(lines[i]).word(words.key).word(words.w[0]).integer(dim.m_width).integer(dim.m_height);
        dim.setName(text(words.w[0]));
    }
}

// CONTROLLER, IMAGE, 2D and 3D: "file:" name path; each loads its file at once.
template <class Ressource, class BeforeLoad>
static void createRessources(ScriptArray<Ressource>& list, const std::vector<std::string>& lines,
                             BeforeLoad beforeLoad)
{
    // Each ressource gets its name and path, then the hook, then load, so a hook sees the path but
    // no loaded data. Only the no-op hook is used in this file.
    list.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < list.size(); ++i) {
        Words words;
        LineScanner(lines[i]).word(words.key).word(words.w[0]).word(words.w[1]);
        list[i].setName(text(words.w[0]));
        list[i].setPath(text(words.w[1]));
        beforeLoad(list[i]);
        list[i].load();
    }
}

template <class Ressource>
static void createRessources(ScriptArray<Ressource>& list, const std::vector<std::string>& lines)
{
    createRessources(list, lines, [](Ressource&) {});
}

// Same layout and steps as createRessources, with the binding added after each load.
void ScriptEngine::readControllers(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "CONTROLLER", "file:", MAX_NB_CONTROLLER, lines))
        return;
    m_controllers.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_controllers.size(); ++i) {
        Words words;
        LineScanner(lines[i]).word(words.key).word(words.w[0]).word(words.w[1]);
        ScriptRessourceController& controller = m_controllers[i];
        controller.setName(text(words.w[0]));
        controller.setPath(text(words.w[1]));
        controller.load();
        // Bound at once, so its names' warnings follow its own load's.
        m_controllerManager.bind(controller.getController());
    }
}

void ScriptEngine::readImages(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "IMAGE", "file:", MAX_NB_IMAGE, lines))
        return;
    // Each line decodes its own copy of its picture, from the budget of the
    // show's pictures (see load).
    createRessources(m_images, lines);
}

void ScriptEngine::readRessources2D(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (readSectionLines(scanner, "2D", "file:", MAX_NB_RES2D, lines))
        createRessources(m_ressources2D, lines);
}

void ScriptEngine::readRessources3D(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (readSectionLines(scanner, "3D", "file:", MAX_NB_RES3D, lines))
        createRessources(m_ressources3D, lines);
}

// The layout is "file: name path second"; nothing is loaded here.
void ScriptEngine::readSkyBoxes(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "SKYBOX", "file:", MAX_NB_SKYBOX, lines))
        return;
    m_skyBoxes.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_skyBoxes.size(); ++i) {
        Words words;
        LineScanner(lines[i]).word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]);
        m_skyBoxes[i].setName(text(words.w[0]));
        m_skyBoxes[i].setPath(text(words.w[1]));
        m_skyBoxes[i].setSecond(text(words.w[2]));
    }
}

// Reads no text. It makes one image data per IMAGE ressource, with the same index and name, so
// findImageBuffer and findRenderData reach IMAGE pictures by their line's name. It must follow
// readImages.
void ScriptEngine::createImageData()
{
    if (m_images.size() == 0)
        return;
    m_imageData.allocate(m_images.size());
    for (int i = 0; i < m_images.size(); ++i) {
        m_imageData[i].setName(m_images[i].getName());
        m_imageData[i].setImage(m_images[i]);
    }
}

void ScriptEngine::readScreenLayers(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "SCREEN_LAYER", "desc:", MAX_NB_SCREEN_LAYER, lines))
        return;
    m_screenLayers.allocate(static_cast<int>(lines.size()));
    // A short script can name a huge dimension for many layers.
    size_t pixelsLeft = MAX_SCREEN_LAYER_PIXELS;
    for (int i = 0; i < m_screenLayers.size(); ++i) {
        Words words;
        LineScanner(lines[i]).word(words.key).word(words.w[0]).word(words.w[1]);
        RenderDataScreenLayer& layer = m_screenLayers[i];
        layer.setName(text(words.w[0]));
        // A missing dimension leaves the layer 0x0: it warns and gets no buffer.
        if (ScriptLayerDim* dim = findLayerDim(text(words.w[1])))
            layer.setLayerDim(*dim);
        // The count is handed to each layer's createBuffer in line order; the header's limit
        // covers all screen layers together.
        layer.createBuffer(pixelsLeft);
    }
}

void ScriptEngine::read2DDescs(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "2D_DESC", "desc:", MAX_NB_2D_DESC, lines))
        return;
    m_2DDescs.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_2DDescs.size(); ++i) {
        Words words;
        RenderData2DDesc& desc = m_2DDescs[i];
        // The layout is "desc: name ressource2D dimension <unused> offset camera". The fifth word
        // is skipped, so offset and camera are the sixth and seventh words.
        LineScanner(lines[i])
            .word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]).skip()
            .integer(desc.m_offset).integer(desc.m_camera);
        desc.setName(text(words.w[0]));
        if (ScriptRessource2D* resource = findRessource2D(text(words.w[1])))
            desc.setScene(*resource);
        if (ScriptLayerDim* dim = findLayerDim(text(words.w[2])))
            desc.setLayerDim(*dim);
    }
}

void ScriptEngine::read3DDescs(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "3D_DESC", "desc:", MAX_NB_3D_DESC, lines))
        return;
    m_3DDescs.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_3DDescs.size(); ++i) {
        Words words;
        RenderData3DDesc& desc = m_3DDescs[i];
        // The layout is "desc: name ressource3D dimension controller offset camera".
        LineScanner(lines[i])
            .word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]).word(words.w[3])
            .integer(desc.m_offset).integer(desc.m_camera);
        desc.setName(text(words.w[0]));
        // Without its layer dimension the layer has no view port and draws nothing.
        if (ScriptLayerDim* dim = findLayerDim(text(words.w[2]))) {
            desc.setLayerDim(*dim);
            desc.createViewPort();
        }
        if (ScriptRessource3D* resource = findRessource3D(text(words.w[1])))
            desc.setScene(*resource);
        if (ScriptRessourceController* controller = findController(text(words.w[3]))) {
            // The ressource may hold no loaded controller, and then the desc gets none. prepare
            // runs after the desc has been given the controller.
            if (KECXController* loaded = controller->getController()) {
                desc.setController(loaded);
                loaded->prepare();
            }
        }
    }
}

void ScriptEngine::readSkyBoxDescs(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "SKYBOX_DESC", "desc:", MAX_NB_SKYBOX_DESC, lines))
        return;
    m_skyBoxDescs.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_skyBoxDescs.size(); ++i) {
        Words words;
        RenderDataSkyBoxDesc& desc = m_skyBoxDescs[i];
        // The layout is "desc: name skybox dimension 3D_DESC value".
        LineScanner(lines[i])
            .word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]).word(words.w[3])
            .integer(desc.m_value);
        desc.setName(text(words.w[0]));
        // The skybox ressource and the 3D desc are looked up only so that a wrong name is
        // reported; neither result is kept.
        findRessourceSkyBox(text(words.w[1]));
        if (ScriptLayerDim* dim = findLayerDim(text(words.w[2])))
            desc.setLayerDim(*dim);
        find3DDesc(text(words.w[3]));
    }
}

void ScriptEngine::readSpecialLayers(ScriptScanner& scanner)
{
    // Stored and counted; nothing is created, and the entries never match.
    std::vector<std::string> lines;
    if (readSectionLines(scanner, "SPE_LAYER", "desc:", MAX_NB_SPE_LAYER, lines))
        m_speLayers.allocate(static_cast<int>(lines.size()));
}

void ScriptEngine::readLayerDependencies(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "LAYER_DEPENDENCY", "desc:", MAX_NB_LAYER_DEP, lines))
        return;
    for (const std::string& line : lines) {
        Words words;
        // The layout is "desc: screenLayer key desc", where desc is a 2D_DESC or 3D_DESC name. A
        // missing desc skips the line, but a missing or NULL screen layer still sets the
        // dependency, with a null layer. This section must come after the screen layers and both
        // desc sections.
        LineScanner(line).word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]);
        if (RenderDataDesc* desc = find2DOr3DDesc(text(words.w[2])))
            desc->setDependency(text(words.w[1]), findScreenLayer(text(words.w[0])));
    }
}

void ScriptEngine::readMixes(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "MIX", "desc:", MAX_NB_MIX, lines))
        return;
    m_mixes.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_mixes.size(); ++i) {
        Words words;
        LineScanner(lines[i]).word(words.key).word(words.w[0]).word(words.w[1]);
        // Only BLIT creates a mix. Any other type is reported and its slot stays empty, which the
        // later lookups skip.
        if (words.w[1] == "BLIT") {
            m_mixes[i] = std::make_unique<ScriptMixBlit>();
            m_mixes[i]->setName(text(words.w[0]));
        } else {
            warning(("createMix (): can't find iDMix : " + words.w[1]).c_str());
        }
    }
}

void ScriptEngine::readEffects(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "EFFECT", "desc:", MAX_NB_EFFECT, lines))
        return;
    m_effects.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_effects.size(); ++i)
        m_effects[i] = createEffect(lines[i]);
}

std::unique_ptr<ScriptEffect> ScriptEngine::createEffect(const std::string& line)
{
    Words words;
    // The layout is "desc: name type dimension".
    LineScanner(line).word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]);
    const std::string& type = words.w[1];
    std::unique_ptr<ScriptEffect> effect;
    // The filters take the size of their layer dimension; without one they are 0x0.
    auto dimension = [&] {
        ScriptLayerDim dim;
        if (ScriptLayerDim* found = findLayerDim(text(words.w[2])))
            dim = *found;
        return dim;
    };
    if (type == "HVBLUR")
        effect = std::make_unique<ScriptEffectHVBlur>(dimension());
    else if (type == "EMBOSS")
        effect = std::make_unique<ScriptEffectEmboss>(dimension());
    else if (type == "RADIAL")
        effect = std::make_unique<ScriptEffectRadial>(dimension());
    else if (type == "COLOR")
        effect = std::make_unique<ScriptEffectColor>();
    else if (type == "DEMOSPE01")
        effect = std::make_unique<ScriptEffectDemoSpe01>();
    else {
        // The line's slot stays empty, and createEffectDesc later can't find the name.
        warning(("createEffect (): can't find IdEffect : " + type).c_str());
        return nullptr;
    }
    effect->setName(text(words.w[0]));
    return effect;
}

void ScriptEngine::readMixDescs(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "MIX_DESC", "desc:", MAX_NB_MIX_DESC, lines))
        return;
    m_mixDescs.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_mixDescs.size(); ++i)
        m_mixDescs[i] = createMixDesc(lines[i]);
}

std::unique_ptr<ScriptMixDesc> ScriptEngine::createMixDesc(const std::string& line)
{
    Words words;
    // The layout is "desc: name mix controller mode opacity alphaMap".
    LineScanner(line).word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]);
    ScriptMix* mix = findMix(text(words.w[1]));
    // The mix must exist and be of type BLIT, or nothing is created; findMix may already have
    // reported a missing name.
    if (!mix || !(mix->getType() == "BLIT")) {
        warning(("can't find MIX : " + words.w[1]).c_str());
        return nullptr;
    }
    std::string modeWord, alphaMap = "NULL";
    float opacity = 1.0f;
    // A second scanner restarts at the line's start and skips the four words already read. Opacity
    // stays 1 and the alpha map NULL when their words are absent.
    LineScanner(line).skip().skip().skip().skip().word(modeWord).real(opacity).word(alphaMap);

    auto desc = std::make_unique<ScriptMixBlitDesc>();
    desc->setName(text(words.w[0]));
    desc->setMix(mix);
    // This takes an IMAGE or SCREEN_LAYER name, so both sections must be read before this one.
    desc->setAlphaMap(findImageBuffer(text(alphaMap)));
    desc->setOpacity(opacity);
    static const ModeWord modes[] = {{"TRANSADD", 1}, {"TRANSSUB", 3}, {"NORMAL", 0}};
    int mode = 1;
    // An unknown or missing mode word is reported and keeps the value 1. Example: "TRANSSUB" gives
    // 3 and "NORMAL" gives 0.
    if (!findMode(modes, modeWord, mode))
        warning("blit mode not found");
    desc->setMode(mode);
    if (ScriptRessourceController* controller = findController(text(words.w[2]))) {
        if (KECXController* loaded = controller->getController()) {
            desc->setController(loaded);
            loaded->prepare();
        }
    }
    return desc;
}

void ScriptEngine::readEffectDescs(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "EFFECT_DESC", "desc:", MAX_NB_EFFECT_DESC, lines))
        return;
    m_effectDescs.allocate(static_cast<int>(lines.size()));
    for (int i = 0; i < m_effectDescs.size(); ++i)
        m_effectDescs[i] = createEffectDesc(lines[i]);
}

std::unique_ptr<ScriptEffectDesc> ScriptEngine::createEffectDesc(const std::string& line)
{
    Words words;
    LineScanner(line).word(words.key).word(words.w[0]).word(words.w[1]).word(words.w[2]);
    // The layout is "desc: name effect controller", then the kind's own words. The kind comes from
    // the effect found, not from the line; without an effect, type is "NULL" and matches no kind.
    ScriptEffect* effect = findEffect(text(words.w[1]));
    StringC type = effect ? effect->getType() : StringC("NULL");
    const char* name = text(words.w[0]);

    // An unknown mode word is reported with the kind's text, then the line.
    auto mode = [&](const auto& table, const std::string& word, int fallback, const char* message) {
        int value = fallback;
        if (!findMode(table, word, value)) {
            warning(message);
            warning(line.c_str());
        }
        return value;
    };
    // Used only by COLOR and DEMOSPE01; the other kinds ignore the controller word. prepare runs
    // even when setController's type check refused the controller.
    auto bindController = [&](ScriptEffectDesc& desc) {
        if (ScriptRessourceController* controller = findController(text(words.w[2]))) {
            if (KECXController* loaded = controller->getController()) {
                desc.setController(loaded);
                loaded->prepare();
            }
        }
    };
    LineScanner rest(line);
    // Skips the key, name, effect and controller words, so the kind's values begin at the fifth
    // word.
    rest.skip().skip().skip().skip();

    if (type == "HVBLUR") {
        auto desc = std::make_unique<ScriptEffectHVBlurDesc>();
        std::string direction, drawMode;
        int size = 64;
        // Example: "VERTICAL TRANSSUB 32" gives direction 1, draw mode 2 and size 32; a missing
        // size stays 64.
        rest.word(direction).word(drawMode).integer(size);
        desc->setName(name);
        desc->setEffect(effect);
        desc->m_size = size;
        static const ModeWord directions[] = {{"HORIZONTAL", 0}, {"VERTICAL", 1}};
        static const ModeWord drawModes[] = {{"NORMAL", 0}, {"TRANSADD", 1}, {"TRANSSUB", 2}};
        desc->m_direction = mode(directions, direction, 0, "hvBlur mode not found");
        desc->m_drawMode = mode(drawModes, drawMode, 1, "hvBlur drawMode not found");
        return desc;
    }
    if (type == "EMBOSS") {
        auto desc = std::make_unique<ScriptEffectEmbossDesc>();
        std::string modeWord;
        float strength = 1.0f;
        // Example: "SHADE 2.5" gives mode 1 and strength 2.5; a missing strength stays 1.
        rest.word(modeWord).real(strength);
        desc->setName(name);
        desc->setEffect(effect);
        desc->m_strength = strength;
        static const ModeWord modes[] = {{"EMBOSS", 0}, {"SHADE", 1}};
        desc->m_mode = mode(modes, modeWord, 0, "emboss mode not found");
        return desc;
    }
    if (type == "RADIAL") {
        auto desc = std::make_unique<ScriptEffectRadialDesc>();
        std::string modeWord;
        float a = 0.9f, b = 0.08f, c = 20.0f, d = 20.0f;
        // The fallbacks equal the descriptor's own defaults, so a short line keeps them; the mode
        // falls back to 1, FAST.
        rest.word(modeWord).real(a).real(b).real(c).real(d);
        desc->setName(name);
        desc->setEffect(effect);
        desc->m_strength = a;
        desc->m_brightness = b;
        desc->m_centreX = c;
        desc->m_centreY = d;
        static const ModeWord modes[] = {{"SMOOTH", 0}, {"FAST", 1}};
        desc->m_mode = mode(modes, modeWord, 1, "radial mode not found");
        return desc;
    }
    if (type == "COLOR") {
        auto desc = std::make_unique<ScriptEffectColorDesc>();
        std::string modeWord;
        // The components are read straight into the descriptor, whose defaults are 0; an unknown
        // mode word falls back to 3, INVERT.
        rest.word(modeWord).real(desc->m_red).real(desc->m_green).real(desc->m_blue);
        desc->setName(name);
        bindController(*desc);
        desc->setEffect(effect);
        static const ModeWord modes[] = {{"ADD", 0},  {"SUB", 1},   {"MASK", 2},  {"INVERT", 3},
                                         {"RED", 5},  {"GRAY", 4},  {"GREEN", 6}, {"BLUE", 7}};
        desc->m_mode = mode(modes, modeWord, 3, "color mode not found");
        return desc;
    }
    if (type == "DEMOSPE01") {
        auto desc = std::make_unique<ScriptEffectDemoSpe01Desc>();
        // Only the integer mode comes from the line; phase and intensity keep their defaults.
        rest.integer(desc->m_mode);
        desc->setName(name);
        bindController(*desc);
        desc->setEffect(effect);
        return desc;
    }
    // Reached when the effect was not found, or when its type has no descriptor here.
    warning(("can't find EFFECT : " + words.w[1]).c_str());
    warning(line.c_str());
    return nullptr;
}

namespace {

struct OperationLine {
    std::string layer;
    int position = 0;
};

// Reads only the key, layer and position, once per line, so readLayerManagers can test every line
// for every layer without building operations. When no position is read, the initial 0 fails the
// test for 1 or more.
OperationLine scanOperationLine(const std::string& line)
{
    OperationLine out;
    std::string key;
    LineScanner(line).word(key).word(out.layer).integer(out.position);
    return out;
}

}  // namespace

std::unique_ptr<ScriptLayerOperation> ScriptEngine::createOperation(const std::string& line)
{
    std::string key, layer, letter;
    int position = 0, start = 0, end = 0;
    LineScanner scan(line);
    // The layout is "desc: layer position start end letter", then the letter's own words.
    scan.word(key).word(layer).integer(position).integer(start).integer(end).word(letter);

    std::unique_ptr<ScriptLayerOperation> operation;
    if (letter == "c") {
        int r = 0, g = 0, b = 0;
        scan.integer(r).integer(g).integer(b);
        // As written, without clamping: components above 255 spill into the
        // next byte. Unsigned arithmetic keeps the wrap defined.
        uint32_t colour = static_cast<uint32_t>(r) * 65536u + static_cast<uint32_t>(g) * 256u +
                          static_cast<uint32_t>(b);
        // Example: components 1 2 3 give 65536 + 512 + 3 = 66051. A green of 256 adds 65536, the
        // same as a red of 1.
        operation = std::make_unique<ScriptLayerOperationClear>(colour);
    } else if (letter == "w") {
        std::string renderData = "NULL";
        scan.word(renderData);
        // The render data can bear any name findRenderData searches; a missing one passes null.
        operation = std::make_unique<ScriptLayerOperationWrite>(findRenderData(text(renderData)));
    } else if (letter == "m") {
        std::string mixDesc = "NULL", source = "NULL";
        scan.word(mixDesc).word(source);
        ScriptMixDesc* mix = findMixDesc(text(mixDesc));
        // The mix desc and the source buffer are looked up separately, and either may be null.
        operation = std::make_unique<ScriptLayerOperationMix>(mix, findImageBuffer(text(source)));
    } else if (letter == "e") {
        std::string effectDesc = "NULL";
        scan.word(effectDesc);
        operation = std::make_unique<ScriptLayerOperationEffect>(findEffectDesc(text(effectDesc)));
    } else {
        warning(line.c_str());
        warning("can t find operation");
        // An unknown letter still creates an operation, a clear with a fixed colour, so a bad
        // letter never leaves its position without an operation.
        operation = std::make_unique<ScriptLayerOperationClear>(0xFF00FFu);
    }
    // The span is set on every kind, the fallback included.
    operation->setSpan(start, end);
    return operation;
}

void ScriptEngine::readLayerManagers(ScriptScanner& scanner)
{
    std::vector<std::string> lines;
    if (!readSectionLines(scanner, "LAYER_MANAGER", "desc:", MAX_NB_LAYER_OPERATION, lines))
        return;
    // Without screen layers the lines are dropped silently, since managers exist only for layers.
    if (m_screenLayers.size() == 0)
        return;

    std::vector<OperationLine> scanned;
    scanned.reserve(lines.size());
    for (const std::string& line : lines)
        scanned.push_back(scanOperationLine(line));

    m_layerManagers.allocate(m_screenLayers.size());
    for (int j = 0; j < m_screenLayers.size(); ++j) {
        ScriptLayerManager& manager = m_layerManagers[j];
        RenderDataScreenLayer& screenLayer = m_screenLayers[j];
        // Each manager draws to its own layer's buffer; render replaces the last one's destination
        // with the output image.
        manager.setDestination(screenLayer.getBuffer());
        const char* layerName = screenLayer.getName().getName();

        int highest = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            // This runs inside the loop over layers, so a line with a position below 1 is reported
            // once for each screen layer.
            if (scanned[i].position <= 0) {
                warning(lines[i].c_str());
                warning("position must be >= 1");
            } else if (scanned[i].layer == layerName && scanned[i].position > highest) {
                highest = scanned[i].position;
            }
        }
        // Positions run from 1 to highest. Example: lines at 1 and 3 give 3 positions, with
        // position 2 left empty. A layer no line names gets 0 and no operations.
        manager.setNbPosition(highest);
        if (highest == 0)
            continue;
        // Lines of other layers, and lines at positions below 1, create nothing here.
        for (size_t i = 0; i < lines.size(); ++i) {
            // Several lines at one position each add an operation there, in file order. A layer
            // name that matches no screen layer creates nothing and is not reported.
            if (scanned[i].layer == layerName && scanned[i].position >= 1)
                manager.position(scanned[i].position).add(createOperation(lines[i]));
        }
    }
}

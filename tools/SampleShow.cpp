// Writes the sample show: pictures, music and the script that plays them.
#include "tools/SampleShow.h"

#include "support/ChunkBuilder.h"
#include "support/ImageWriters.h"
#include "support/KecxBuilder.h"
#include "tools/SampleScene.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace SampleShow {

namespace {

using testdata::Bytes;

// The picture sampled at every divisor-th pixel: (WIDTH / divisor) x (HEIGHT / divisor).
std::vector<uint32_t> picture(uint32_t (*pixel)(int, int), int divisor)
{
    // Each output pixel takes the source pixel at the top-left of its divisor x divisor block,
    // with no averaging, so the small copy's divisor 32 gives 16 x 8 pixels read at x = 0, 32,
    // ..., 480 and y = 0, 32, ..., 224.
    const int width = WIDTH / divisor, height = HEIGHT / divisor;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = pixel(x * divisor, y * divisor);
    return pixels;
}

// A soft arpeggio, mono 16-bit at 22050 Hz: one note every quarter second.
Bytes music(int milliseconds)
{
    const uint32_t rate = 22050;
    // The product is taken in 64 bits before dividing: 58000 ms give 22050 * 58000 / 1000 =
    // 1,278,900 samples, and the small copy's 20 ms give 441.
    const uint32_t samples = static_cast<uint32_t>(static_cast<uint64_t>(rate) * static_cast<uint32_t>(milliseconds) / 1000);
    Bytes b;
    // A 44-byte PCM WAV header: the RIFF size counts the 36 header bytes after it plus the data,
    // and the fmt chunk holds format 1, one channel, the rate, a byte rate of twice the rate,
    // 2-byte blocks and 16 bits.
    testdata::putBytes(b, "RIFF");
    testdata::putU32(b, 36 + samples * 2);
    testdata::putBytes(b, "WAVEfmt ");
    testdata::putU32(b, 16);
    testdata::putU16(b, 1);
    testdata::putU16(b, 1);
    testdata::putU32(b, rate);
    testdata::putU32(b, rate * 2);
    testdata::putU16(b, 2);
    testdata::putU16(b, 16);
    testdata::putBytes(b, "data");
    testdata::putU32(b, samples * 2);
    static const double notes[] = {220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 293.66};
    const double pi = 3.14159265358979;
    for (uint32_t i = 0; i < samples; ++i) {
        double t = static_cast<double>(i) / rate;
        // step counts quarter seconds and inNote is the fraction through the current one: at t =
        // 1.3 s, step is 5 and inNote 0.2.
        int step = static_cast<int>(t * 4.0);
        double inNote = t * 4.0 - step;
        // Every 32 steps (8 s) the melody switches between the listed pitch and 1.5 times it: at t
        // = 10 s, step 40 plays 220 * 1.5 = 330 Hz.
        double frequency = notes[step % 8] * ((step / 32) % 2 ? 1.5 : 1.0);
        // Each note starts at full strength and decays to exp(-4), about 0.018, by the next step.
        double envelope = std::exp(-4.0 * inNote);
        // The bass holds one note, at half its listed frequency, for each group of 8 steps.
        double bass = 0.25 * std::sin(2.0 * pi * notes[(step / 8) % 8] * 0.5 * t);
        // The sum stays within +-0.6, so after scaling by 20000 a sample is at most 12000 in size,
        // inside the 16-bit range.
        double v = 0.35 * envelope * std::sin(2.0 * pi * frequency * t) + bass;
        // The last FADE_MS fade out with the picture.
        const double left = MUSIC_SECONDS - t, fade = FADE_MS / 1000.0;
        // A linear fade over the last FADE_MS before MUSIC_SECONDS: at t = 57 s the factor is 1 /
        // 2, and from 58 s on, if longer music is asked for, samples are 0.
        if (left < fade)
            v *= left > 0.0 ? left / fade : 0.0;
        // The int16_t to uint16_t cast keeps the two's-complement bits, so -12000 is written as
        // 53536.
        testdata::putU16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 20000.0))));
    }
    return b;
}

// "Pulse": a key framer restarted every 500 ms, rising from 0 to 1 over
// each beat: chunk 1 { chunk 2 { type 3; beats; linear track; no accumulation } }.
std::vector<uint8_t> pulseController()
{
    ChunkBuilder b;
    b.begin(1).begin(2).i32(3);
    // Chunk 10 lists the restart times 0, 500, ..., 57500 ms: PULSE_BEATS = 58000 / 500 = 116 of
    // them.
    b.begin(10).i32(PULSE_BEATS);
    for (int i = 0; i < PULSE_BEATS; ++i)
        b.f32(static_cast<float>(i * PULSE_MS));
    b.end();
    // Chunk 11 holds one track of two keys, value 0 at 0 ms and value 1 at PULSE_MS, so between
    // restarts the value climbs from 0 to 1 across one beat.
    b.begin(11).begin(1).u8(1).begin(1).i32(2).i32(0).f32(0.0f).i32(PULSE_MS).f32(1.0f).end().end().end();
    b.begin(12).i32(0).end();
    b.end().end();
    return ChunkBuilder::rawFile(b.tree());
}

// "Drift": absolute gradient noise of time, 0 to about 1 (compressed file).
std::vector<uint8_t> driftController()
{
    ChunkBuilder b;
    b.begin(1).begin(2).i32(4);
    b.begin(10);
    b.begin(100).i32(7).end();       // seed
    b.begin(105).f32(1.0f).end();    // amplitude
    b.begin(101).u8(0).end();        // not fractal
    b.begin(103).f32(2.0f).end();    // speed
    b.begin(104).f32(0.125f).end();  // roughness
    b.begin(102).u8(1).end();        // absolute
    b.end();
    b.end().end();
    // Written compressed, while Pulse is written raw, so the show carries both file forms.
    return ChunkBuilder::compressedFile(b.tree());
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return testdata::writeFile(path, testdata::Bytes(bytes.begin(), bytes.end()));
}

// Authored on Windows: backslashes and names in any letter case. The files
// on disk are lower case.
const char* SCRIPT = R"(; Sample show of the player: every 2D capability, then a 3D scene and a 2D
; sprite scene, one after the other.
<MUSIC>
file: Data\Music\Theme.WAV
offset: 0
</MUSIC>

<LAYER_DIMENSION>
desc: Full 512 256
</LAYER_DIMENSION>

<CONTROLLER>
file: Fade Data\Kecx\Fade.KECX
file: Glow data\kecx\glow.kecx
file: Shake DATA\KECX\Shake.kecx
file: Fadeout Data\Kecx\FadeOut.kecx
file: Stage Data\Kecx\Stage.KECX
</CONTROLLER>

<IMAGE>
file: Sky Data\Images\Sky.BMP
file: Logo DATA\images\LOGO.tga
file: Mask data\Images\Mask.TGA
</IMAGE>

<2D>
file: Clip Data\Scenes\Clip.s2d
</2D>
<3D>
file: World data\scenes\World.K3X
</3D>
<SKYBOX>
</SKYBOX>

<SCREEN_LAYER>
desc: Work Full
desc: Out Full
</SCREEN_LAYER>

<2D_DESC>
desc: Sprites Clip Full unused 0 0
</2D_DESC>
<3D_DESC>
desc: Tour World Full Stage 0 0
desc: Close World Full NULL 0 1
</3D_DESC>
<SKYBOX_DESC>
</SKYBOX_DESC>
<SPE_LAYER>
</SPE_LAYER>
<LAYER_DEPENDENCY>
</LAYER_DEPENDENCY>

<MIX>
desc: Blit BLIT
</MIX>

<EFFECT>
desc: Blur HVBLUR Full
desc: Relief EMBOSS Full
desc: Rays RADIAL Full
desc: Colour COLOR
desc: Wobble DEMOSPE01
</EFFECT>

<MIX_DESC>
desc: Over Blit NULL NORMAL 0.3 NULL
desc: Add Blit NULL TRANSADD 0.6 NULL
desc: Sub Blit NULL TRANSSUB 1.0 NULL
desc: Half Blit NULL NORMAL 0.5 NULL
desc: Mapped Blit NULL NORMAL 1.0 Mask
desc: Pulse Blit Fade NORMAL 1.0 NULL
desc: Dim Blit Fadeout NORMAL 1.0 NULL
</MIX_DESC>

<EFFECT_DESC>
desc: BlurH Blur NULL HORIZONTAL NORMAL 8
desc: BlurV Blur NULL VERTICAL TRANSADD 16
desc: Emboss Relief NULL EMBOSS 1.0
desc: Shade Relief NULL SHADE 0.5
desc: RaysSmooth Rays NULL SMOOTH 0.9 0.08 256 128
desc: RaysFast Rays NULL FAST 0.95 0.1 100 60
desc: Invert Colour NULL INVERT 0 0 0
desc: Grey Colour NULL GRAY 0 0 0
desc: Tint Colour NULL ADD 0.2 0.1 0
desc: Noise Wobble Shake 0
desc: Wave Wobble NULL 1
desc: Glow Colour Glow ADD 0 0 0
</EFFECT_DESC>

<LAYER_MANAGER>
; 0-4 s: a colour, then the sky picture (BMP).
desc: Out 1 0 2000 c 0 0 128
desc: Out 1 2000 4000 w Sky
; 4-8 s: the logo (run-length TGA) over the sky at 0.3.
desc: Out 1 4000 16000 w Sky
desc: Out 2 4000 8000 m Over Logo
; 8-12 s: added at 0.6, then subtracted whole.
desc: Out 2 8000 10000 m Add Logo
desc: Out 2 10000 12000 m Sub Logo
; 12-16 s: through the grey ramp as alpha map.
desc: Out 2 12000 16000 m Mapped Logo
; 16-20 s: the logo blurred on its own layer, averaged with the sky.
desc: Work 1 16000 20000 w Logo
desc: Work 2 16000 18000 e BlurH
desc: Work 2 18000 20000 e BlurV
desc: Out 1 16000 20000 w Sky
desc: Out 2 16000 20000 m Half Work
; 20-24 s: relief.
desc: Out 1 20000 24000 w Sky
desc: Out 2 20000 22000 e Emboss
desc: Out 2 22000 24000 e Shade
; 24-28 s: rays.
desc: Out 1 24000 28000 w Logo
desc: Out 2 24000 26000 e RaysSmooth
desc: Out 2 26000 28000 e RaysFast
; 28-32 s: colour operations.
desc: Out 1 28000 34000 w Sky
desc: Out 2 28000 30000 e Invert
desc: Out 2 30000 32000 e Grey
desc: Out 2 32000 34000 e Tint
; 34-40 s: rows blurred by noise, then by a wave.
desc: Out 1 34000 40000 w Logo
desc: Out 2 34000 37000 e Noise
desc: Out 2 37000 40000 e Wave
; 40-42.5 s: the sky at half strength on black.
desc: Out 1 40000 42500 c 0 0 0
desc: Out 2 40000 42500 m Half Sky
; 42.5-46 s: controllers: the sky pulses over the logo on every beat
; ("Pulse" drives the opacity), then glows with the noise of "Drift".
desc: Out 1 42500 46000 w Logo
desc: Out 2 42500 46000 m Pulse Sky
desc: Out 3 44000 46000 e Glow
; 46-54 s: the 3D world on a dark blue ground, seen by the camera that goes
; round it ("Stage" drives its wave, bend and crate), then by the still one.
desc: Out 1 46000 54000 c 16 16 40
desc: Out 2 46000 51000 w Tour
desc: Out 2 51000 54000 w Close
; 54-56 s: the 2D sprite scene plays its clip over the sky.
desc: Out 1 54000 56000 w Sky
desc: Out 2 54000 56000 w Sprites
; 56-58 s: the logo fades to black with the music ("Fadeout": the time left
; over 2 s); when the music ends its clock stops at 58 s, on black.
desc: Out 1 56000 300000 c 0 0 0
desc: Out 2 56000 58000 m Dim Logo
</LAYER_MANAGER>
)";

}  // namespace

bool write(const std::string& folder, const Size& size)
{
    // A divisor below 1 is taken as 1, so WIDTH / divisor never divides by zero; the small copy's
    // 32 gives 16 x 8 pictures.
    const int divisor = size.pictureDivisor < 1 ? 1 : size.pictureDivisor;
    const int width = WIDTH / divisor, height = HEIGHT / divisor;
    namespace fs = std::filesystem;
    // Directory errors are not checked here; a missing folder shows up as a failed file write
    // below.
    std::error_code error;
    fs::create_directories(fs::path(folder) / "data" / "images", error);
    fs::create_directories(fs::path(folder) / "data" / "music", error);
    // Each later write puts ok after &&, so the write still runs after an earlier failure, and any
    // single failure keeps the result false.
    bool ok = testdata::writeFile(folder + "/data/images/sky.bmp", testdata::makeBmp24(width, height, picture(sky, divisor)));
    // The logo is written with the flag set and the mask without, matching the run-length logo and
    // the raw mask that the header describes.
    ok = testdata::writeFile(folder + "/data/images/logo.tga", testdata::makeTga24(width, height, picture(logo, divisor), true)) && ok;
    ok = testdata::writeFile(folder + "/data/images/mask.tga", testdata::makeTga24(width, height, picture(mask, divisor), false)) && ok;
    // A negative length is taken as 0, which writes a header with no samples.
    ok = testdata::writeFile(folder + "/data/music/theme.wav", music(size.musicMs < 0 ? 0 : size.musicMs)) && ok;
    // Animation controllers in data/kcx, effect controllers that read them in data/kecx.
    fs::create_directories(fs::path(folder) / "data" / "kcx", error);
    fs::create_directories(fs::path(folder) / "data" / "kecx", error);
    ok = writeBytes(folder + "/data/kcx/pulse.kcx", pulseController()) && ok;
    ok = writeBytes(folder + "/data/kcx/Drift.kcx", driftController()) && ok;
    // fade.kecx sets the opacity of the script's Pulse mix from the pulse controller, rising from
    // 0 to 1 over each beat.
    ok = writeBytes(folder + "/data/kecx/fade.kecx", kecxFile(3, "Opacity", "pulse")) && ok;
    // Glow gives the Glow effect colour offsets of up to about 0.3 red from Drift and 0.2 blue
    // from Pulse, with green 0.
    ok = writeBytes(folder + "/data/kecx/glow.kecx",
                    kecxFile({{1, {{"Red", "DRIFT * 0.3"}, {"green", "0"}, {"Blue", "Pulse * 0.2"}}}})) && ok;
    // Shake drives the Noise effect: an intensity of twice Drift, about 0 to 2, and a phase of
    // time1 / 20, for example 50 at time1 = 1000.
    ok = writeBytes(folder + "/data/kecx/shake.kecx",
                    kecxFile({{4, {{"Intensity", "drift * 2"}, {"Phase", "time1 / 20"}}}}, true)) && ok;
    // Fadeout drives the Dim mix of 56-58 s: with time2 - time1 = 1000 left, the opacity is 1000 /
    // 2000 = 0.5, reaching 0 at the end.
    ok = writeBytes(folder + "/data/kecx/fadeout.kecx", kecxFile(3, "Opacity", "(time2 - time1) / 2000")) && ok;
    // The scene controller of the 3D world (type 2): the floor's wave runs,
    // the column bends, the crate jumps and the glass clears on the beat.
    // Expressions have no precedence (operands combine from the right),
    // hence the parentheses.
    ok = writeBytes(folder + "/data/kecx/stage.kecx",
                    kecxFile({{2,
                               {{"MODIFIERWAVE Floor PHASE", "time1 / 1000"},
                                {"MODIFIERBEND Column ANGLE", "Pulse * 60"},
                                {"NODE Crate POSY", "(Pulse * 30) - 38"},
                                {"MTL Glass 0 POLYOPACITY", "(Pulse * 0.4) + 0.3"}}}})) && ok;
    // Receives the clamped divisor; above 1 it also writes the small world and a clip of two
    // frames.
    ok = SampleScene::write(folder, divisor) && ok;
    std::ofstream script(folder + "/sample.kscx", std::ios::binary);
    script << SCRIPT;
    // The stream is false if the file did not open or the write failed, so either case makes the
    // result false.
    return ok && static_cast<bool>(script);
}

}  // namespace SampleShow

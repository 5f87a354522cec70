// A 2D sprite scene: images (pictures or videos, with masks, blend modes and
// animated opacity), sprites that each show one image, and cameras of which
// one is current. Read from a raw little-endian file.
#pragma once

#include "core/StringC.h"

#include <cstdint>

class CImage32;
class MemoryReader;
class S2DCamera;
class S2DImage;
class S2DSprite;

class S2DScene {
public:
    S2DScene() = default;
    ~S2DScene();
    S2DScene(const S2DScene&) = delete;
    S2DScene& operator=(const S2DScene&) = delete;

    // Reads the file at path (already resolved by the caller). A damaged file
    // leaves the scene with what was read before the damage, and says
    // "damaged file!" once with the file's name.
    void load(const char* path);
    void load(const StringC& path) { load(path.getName()); }
    // The same from bytes in memory.
    void load(MemoryReader& reader);

    // Index modulo the camera count (a negative index counts from the end);
    // nothing without cameras.
    void setCamera(int index);
    // Sprites' nodes, cameras, images, at t (scene frames).
    void update(float t);
    // The current camera prepared for image, then every sprite in list order;
    // nothing without image or cameras.
    void draw(CImage32* image);

    int getNbSprite() const { return m_nbSprite; }
    int getNbCamera() const { return m_nbCamera; }
    int getNbImage() const { return m_nbImage; }
    S2DSprite* getSprite(int index) const;
    S2DCamera* getCamera(int index) const;
    S2DImage* getImage(int index) const;
    int getNbFrames() const { return m_nbFrames; }
    int getCurrentCamera() const { return m_currentCamera; }

private:
    void clear();
    void warning(const char* text) const;

    int m_nbSprite = 0;
    S2DSprite* m_pSprite = nullptr;
    int m_nbCamera = 0;
    S2DCamera* m_pCamera = nullptr;
    int m_nbImage = 0;
    S2DImage* m_pImage = nullptr;
    int m_nbFrames = 0;
    int m_currentCamera = 0;
};

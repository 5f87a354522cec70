// The script's named files: effect controllers, pictures, 2D and 3D scenes,
// skyboxes. Each loads its file once, while the script loads.
#pragma once

#include "script/ScriptObject.h"

#include <memory>

class CImage32FromData;
class KECXController;
class KECXControllerManager;
class S2DScene;
class S3DScene;

class ScriptRessource : public ScriptObject {
public:
    virtual void load() {}

    const StringC& getPath() const { return m_path; }
    void setPath(const StringC& path) { m_path = path; }

protected:
    // The path as written, else found in the subfolders; false when neither.
    bool resolvePath();

    StringC m_path{"NULL"};
};

class ScriptRessourceController : public ScriptRessource {
public:
    ScriptRessourceController();
    ~ScriptRessourceController() override;
    // Loads the effect-controller file and sets up the expressions of the
    // controller it holds; binding its names is the controller manager's.
    void load() override;
    // The loaded controller, or null when the file gave none.
    KECXController* getController() const;

private:
    std::unique_ptr<KECXControllerManager> m_pManager;
};

class ScriptRessourceImage : public ScriptRessource {
public:
    ScriptRessourceImage();
    ~ScriptRessourceImage() override;
    void load() override;
    CImage32FromData* getImage() const { return m_pImage.get(); }

private:
    std::unique_ptr<CImage32FromData> m_pImage;
};

class ScriptRessource2D : public ScriptRessource {
public:
    ScriptRessource2D();
    ~ScriptRessource2D() override;
    void load() override;
    S2DScene* getScene() const { return m_pScene.get(); }

private:
    std::unique_ptr<S2DScene> m_pScene;
};

class ScriptRessource3D : public ScriptRessource {
public:
    ScriptRessource3D();
    ~ScriptRessource3D() override;
    // Loads the scene file; the path "NULL" gives an empty scene.
    void load() override;
    // Shared by every 3D_DESC that names this resource; owned here.
    S3DScene* getScene() const { return m_pScene.get(); }

private:
    std::unique_ptr<S3DScene> m_pScene;
};

class ScriptRessourceSkyBox : public ScriptRessource {
public:
    void setSecond(const StringC& second) { m_second = second; }
    const StringC& getSecond() const { return m_second; }

private:
    StringC m_second{"NULL"};
};

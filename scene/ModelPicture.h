#pragma once

#include "animations/AnimationClip.h"
#include "models/Model.h"
#include "scene/SceneTextures.h"

#include <QImage>
#include <QSize>

#include <optional>

inline constexpr float MinPictureRadius = 0.01f;

struct PictureOptions {
    QSize size{256, 256};
    AnimationClip clip; // empty: the bind pose
    float time = 0.0f;  // seconds into clip, not wrapped
    std::optional<float> yaw;   // degrees; the front view's when absent
    std::optional<float> pitch; // degrees; the front view's when absent
    const SceneTextures* textures = nullptr; // textured with material colours when set
};

// One picture of model (one variant of a DFF) as the preview draws it, framed on what is
// drawn, in ARGB32 premultiplied: transparent wherever the model is not.
QImage renderModelPicture(const Model& model, const PictureOptions& options = {});

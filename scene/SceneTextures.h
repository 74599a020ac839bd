#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QRgb>
#include <QString>

#include <utility>

// The textures a model is painted with, by name (compared ignoring case), and the shaded
// copies the renderer makes of them, kept across paints.
class SceneTextures {
public:
    // How a texture's alpha is honoured.
    enum class Alpha { Opaque, CutOut, Blended };

    void insert(const QString& name, const QImage& image);
    bool contains(const QString& name) const { return images.contains(name.toLower()); }
    qsizetype size() const { return images.size(); }
    // Opaque when name is unknown.
    Alpha alpha(const QString& name) const;
    // The texture multiplied by colour (straight RGBA), alpha-tested when cut out; a null
    // image when name is unknown.
    const QImage& shaded(const QString& name, QRgb colour) const;

private:
    struct Entry {
        QImage image; // ARGB32, straight alpha
        Alpha alpha = Alpha::Opaque;
    };
    QHash<QString, Entry> images;
    mutable QHash<std::pair<QString, QRgb>, QImage> shades;
};

// Every texture of a TXD dictionary that decodes; the rest are left out.
SceneTextures readSceneTextures(const QByteArray& dictionary);

#pragma once

#include "archive/ImgArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where a model's textures are looked for by default: the dictionary of the same base name.
struct FoundDictionary {
    QString name; // the entry's or file's name; empty when none was found
    QByteArray bytes;
};

// The ".txd" entry of archive whose base name is modelEntry's (names compared ignoring case).
FoundDictionary findEntryDictionary(const ImgArchive& archive, const QString& modelEntry);
// NAME.txd beside the model file NAME.dff, names compared ignoring case as the games do.
FoundDictionary findFileDictionary(const QString& modelPath);

struct Model;

// The texture names a model's materials use, each once (ignoring case), in first use order.
QStringList modelTextureNames(const Model& model);

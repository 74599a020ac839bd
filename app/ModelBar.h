#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The bar above the View: the model's name, its variants and the model tools.
struct ModelBar {
    QWidget* modelBar = nullptr;
    QLabel* modelLabel = nullptr;
    QComboBox* variantCombo = nullptr;
    QPushButton* chooseModelButton = nullptr;
    QCheckBox* bonesCheck = nullptr;
    QPushButton* objButton = nullptr;
    QPushButton* gltfButton = nullptr;
    QPushButton* weightsButton = nullptr;
    QPushButton* alignButton = nullptr;
    // The view's own controls, on a second row.
    QPushButton* resetViewButton = nullptr;
    QCheckBox* floorCheck = nullptr;
    QCheckBox* texturesCheck = nullptr;
    QPushButton* texturesButton = nullptr;
    // "Parts…" opens partsList, a popup with a check box for every atomic by its frame name.
    QPushButton* partsButton = nullptr;
    QListWidget* partsList = nullptr;
};

// The model page's actions its buttons stand for.
struct ModelActions {
    QAction* chooseModel = nullptr;
    QAction* exportObj = nullptr;
    QAction* exportGltf = nullptr;
    QAction* weights = nullptr;
    QAction* align = nullptr;
    QAction* clearReference = nullptr;
    QAction* transfer = nullptr;
};

// Built hidden, with alignPanel as its last child.
ModelBar buildModelBar(QWidget* alignPanel, const ModelActions& actions);

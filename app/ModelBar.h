#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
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
};

// Built hidden, with alignPanel as its last child.
ModelBar buildModelBar(QWidget* alignPanel);

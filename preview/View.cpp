#include "preview/View.h"

View::View(QWidget* parent)
    : QWidget(parent)
{
}

#pragma once

#include "models/Model.h"

// The yaw at which a camera looking along +Y (turned about upright's body axes when it has a
// body frame) faces upright's front: a character's body frame already faces the camera; any
// other model turns the +Y or +X end of its longest horizontal side (where the games' vehicles
// and objects face) towards the camera.
float frontYaw(const Model& upright);

#pragma once
// The record lives with the core records so that surface construction, below
// this library, can read the fitted model; its operations are defined here.
#include "core/fit_model.h"

#pragma once
// The record-file helpers moved to foundations, where the tool windows reach them too.
#include "foundations/record_files.h"

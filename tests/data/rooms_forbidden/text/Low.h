#pragma once
#include "text/Trimming.h"
#include "url/TIdURI.h"

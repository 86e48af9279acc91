#include "ui/Window.h"
#include "app/TCrawlStart.h"
#include "tools/TProgressLine.h"

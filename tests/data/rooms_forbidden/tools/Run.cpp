#include "tools/Run.h"
#include "app/TCrawlStart.h"
  #  include "ui/TForm1.h"

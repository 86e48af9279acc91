#include "url/Uri.h"
#include "text/Trimming.h"
#include "crawl/TUrlTable.h"

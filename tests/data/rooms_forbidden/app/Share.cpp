#include "app/Share.h"
#include "crawl/TThreadSearchURL.h"
#include "tools/TCrawlRun.h"

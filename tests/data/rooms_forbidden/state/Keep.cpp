#include "state/Keep.h"
#include "crawl/TCrawlJournal.h"
#include "app/TCrawlReport.h"

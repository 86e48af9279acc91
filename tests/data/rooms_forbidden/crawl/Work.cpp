#include "crawl/Work.h"
#include "net/THttpFetcher.h"
#include "page/TPageDecoder.h"
#include "../ui/TForm1.h"

#include "page/Read.h"
// for (;;) { a[i] = "x"; }
#include "net/THttpFetcher.h"
#include <net/if.h>

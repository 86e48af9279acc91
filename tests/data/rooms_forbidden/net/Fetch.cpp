#include "net/Fetch.h"

#include "page/TPageDecoder.h"
#include "url/TIdURI.h"

// The interface identifiers of the headers, defined once, here.
#define INIT_CLASS_IID
#include "Sdk.h"

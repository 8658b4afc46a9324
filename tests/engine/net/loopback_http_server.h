#pragma once
// Moved to the shared test support library.
#include "support/loopback_http_server.h"

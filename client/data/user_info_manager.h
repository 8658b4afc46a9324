#pragma once
// UserInfoManager belongs to the data layer of the app's layout, but it calls the backend
// client and analytics, so it is built with them in client/services. Include either path.
#include "client/services/user_info_manager.h"

#pragma once
// Resource identifiers shared by the resource script and the code.

#define IDS_PRODUCT_NAME 1000
#define IDS_PREFERENCE_FILE 1001

/*
 * Maps service results to task error codes; 4 and unlisted values give -1.
 */
#include "logic/BaseMsg.h"

int32_t ServiceResultToTaskError(int serviceResult) {
  switch (serviceResult) {
    case 0:
      return 0;
    case 1:
      return TASK_ERR_NETWORK;
    case 3:
      return TASK_ERR_DATA;
    default:
      return -1;
  }
}

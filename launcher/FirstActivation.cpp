/*
 * Skips both stages once done is set; a guard's destructor sets done after secondStage, even if it
 * throws.
 */
#include "launcher/FirstActivation.h"

void RunFirstActivationOnce(bool& done, const std::function<void()>& firstStage,
                            const std::function<void()>& secondStage)
{
    if (done)
        return;
    firstStage();
    struct SetDoneOnExit {
        bool& done;
        ~SetDoneOnExit() { done = true; }
    } setDone{done};
    secondStage();
}

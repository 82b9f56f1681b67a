#pragma once

#include <functional>

// Runs the first activation's online work once per run. The first stage (client
// identity and news) may fail and leave `done` false, so the whole work runs again at
// the next activation; once the second stage (check-in and version check) has been
// entered, `done` becomes true however that stage ends. Errors pass on to the caller.
void RunFirstActivationOnce(bool& done, const std::function<void()>& firstStage,
                            const std::function<void()>& secondStage);

#pragma once
// Everything a task-writing module needs: Task, Spawn, the awaitables, completions, WhenAll.
#include "engine/task/awaitables.h"
#include "engine/task/completion.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"
#include "engine/task/when_all.h"

/*
 * Shows stored job and cost codes through the edit masks held in the global CodeMasks.
 */
#include "data/host/HostCodeText.h"

#include "data/host/KQGlobals.h"
#include "platform/db/EditMask.h"

QString JobText(const QString& job) { return MaskedCodeText(CodeMasks.JobEditMask, job); }

QString CostCodeText(const QString& costCode) { return MaskedCodeText(CodeMasks.CostCodeEditMask, costCode); }

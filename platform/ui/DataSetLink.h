#pragma once
// A data link whose notifications go to functions: for controls that follow a
// whole data set (navigator, tree view, lookup lists) rather than one field.

#include <functional>

#include "platform/db/DataSource.h"

class DataSetLink final : public TDataLink {
public:
    std::function<void()> OnActiveChange;
    std::function<void()> OnDataSetChange;
    std::function<void(TField*)> OnRecordChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;

protected:
    void ActiveChanged() override
    {
        if (OnActiveChange)
            OnActiveChange();
    }
    void DataSetChanged() override
    {
        if (OnDataSetChange)
            OnDataSetChange();
    }
    void RecordChanged(TField* field) override
    {
        if (OnRecordChange)
            OnRecordChange(field);
    }
    void EditingChanged() override
    {
        if (OnEditingChange)
            OnEditingChange();
    }
    void UpdateData() override
    {
        if (OnUpdateData)
            OnUpdateData();
    }
};

#pragma once
// The link of a detail data set to its master's data source: the detail
// follows when the master opens, closes, scrolls, or changes a link field.

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

class TDataSet::MasterLink final : public TDataLink {
public:
    explicit MasterLink(TDataSet& detail) : detail_(detail) {}
    ~MasterLink() override { SetDataSource(nullptr); }

    void ActiveChanged() override { detail_.masterChanged(); }
    void RecordChanged(TField* field) override
    {
        if (!field || isLinkField(*field))
            detail_.masterChanged();
    }

private:
    bool isLinkField(const TField& field) const;

    TDataSet& detail_;
};

/*
 * Carries a data set's events to the links that follow it, then to the source's own handlers.
 * Links and sources hold plain pointers to each other, and each setter leaves the old partner
 * before joining the new one, so both ends agree by the time the change is announced. Events enter
 * through notify, which serves the links in the order they were added; a disabled source lets just
 * ActiveChanged through.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/db/DataSet.h"

TDataLink::~TDataLink()
{
    // The derived part is already gone here, so the ActiveChanged this sets off is TDataLink's own
    // empty one.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_)
        return;
    if (source_)
        source_->removeLink(this);
    source_ = source;
    if (source_)
        source_->addLink(this);
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    return source_ && source_->Enabled() && source_->DataSet() && source_->DataSet()->Active();
}

TDataSource::TDataSource(TDataSet* dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    if (dataSet_)
        dataSet_->removeDataSource(this);
    // Cleared directly, so the links get no ActiveChanged; their own destructors then find no
    // source to leave.
    for (TDataLink* link : links_)
        link->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->removeDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addDataSource(this);
    notify(Event::ActiveChanged);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    // Set before notifying, so a link that asks Active() in its handler gets the new answer.
    enabled_ = enabled;
    notify(Event::ActiveChanged);
}

TDataSetState TDataSource::State() const
{
    // A disabled source reports dsInactive even while its data set is open.
    return dataSet_ && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::addLink(TDataLink* link)
{
    links_.push_back(link);
}

void TDataSource::removeLink(TDataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::notify(Event event, TField* field)
{
    if (!enabled_ && event != Event::ActiveChanged)
        return;
    // A handler may detach links or the source while we walk: walk a copy
    // and skip links that left meanwhile.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        // The address is compared, not dereferenced, since a link that left may be destroyed. A
        // link added during the walk misses this event.
        if (std::find(links_.begin(), links_.end(), link) == links_.end())
            continue;
        switch (event) {
        case Event::ActiveChanged:
            link->ActiveChanged();
            break;
        case Event::DataSetChanged:
            link->DataSetChanged();
            break;
        case Event::DataSetScrolled:
            link->DataSetScrolled();
            break;
        case Event::RecordChanged:
            link->RecordChanged(field);
            break;
        case Event::StateChanged:
            link->EditingChanged();
            break;
        case Event::UpdateData:
            link->UpdateData();
            break;
        case Event::EditingStarts:
            link->EditingStarts();
            break;
        }
    }
    // The source's handlers run after the links have been told; EditingStarts has none.
    switch (event) {
    case Event::DataSetChanged:
    case Event::DataSetScrolled:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case Event::RecordChanged:
        if (OnDataChange)
            OnDataChange(*this, field);
        break;
    case Event::StateChanged:
    case Event::ActiveChanged:
        if (OnStateChange)
            OnStateChange(*this);
        break;
    case Event::UpdateData:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    case Event::EditingStarts:
        break;
    }
}

#pragma once
// The link between a data set and whatever follows it: data-aware controls
// and detail data sets. A data set notifies its data sources; each data
// source notifies its links. While the data set's controls are disabled
// (DisableControls) nothing is notified, detail data sets included; enabling
// them again sends one "data set changed" if anything was held back.

#include <functional>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// A follower of a data source. Override the notifications of interest.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }
    TDataSet* DataSet() const;
    // The source is enabled and its data set open.
    bool Active() const;

    // The data set opened or closed.
    virtual void ActiveChanged() {}
    // Another record became current, or the records changed (scroll, post,
    // cancel, delete, refresh). The default calls RecordChanged(nullptr).
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // Another record became current and the records are as they were (a
    // move: First, Next, MoveBy, FindKey, Locate, a bookmark). The default
    // treats it as DataSetChanged.
    virtual void DataSetScrolled() { DataSetChanged(); }
    // A field's value changed (field), or the whole current record (nullptr).
    virtual void RecordChanged(TField* field) { (void)field; }
    // The data set entered or left edit or insert state.
    virtual void EditingChanged() {}
    // The data set is about to enter edit or insert state and still browses
    // its records: the last moment a follower can read the records it shows
    // (none can be read while one is edited).
    virtual void EditingStarts() {}
    // Before a post: write any pending edit of the control into its field.
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    TDataSource* source_ = nullptr;
};

class TDataSource final {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Controls put the data set into edit state when the user types.
    bool AutoEdit = true;
    // dsInactive without a data set.
    TDataSetState State() const;

    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

    // Internal: called by the data set.
    enum class Event { ActiveChanged, DataSetChanged, DataSetScrolled, RecordChanged, StateChanged, UpdateData, EditingStarts };
    void notify(Event event, TField* field = nullptr);
    void dataSetDestroyed() { dataSet_ = nullptr; }

private:
    friend class TDataLink;
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

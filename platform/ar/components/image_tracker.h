#pragma once
// The image tracker and its data sets. A data set is created empty and loaded by name or path;
// loading gives each of its targets an image-target component (on a new root object named
// "New Game Object" unless the scene already has an unbound component for that target name).
// Active data sets are the ones tracked; the tracker runs between Start and Stop.
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/vision/dataset.h"

namespace platform::ar {

class ImageTargetBehaviour;

class DataSet {
  public:
    // Loads from a bare name (looked up in the data-set folders), a folder, a manifest or a
    // feature file. False with one error naming the file at fault; nothing changes then.
    bool Load(const std::string& nameOrPath);
    bool loaded() const { return loaded_; }
    // The path string (the feature file's path; it contains the data set's name).
    const std::string& Path() const { return path_; }
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<const TargetModel>>& targets() const { return targets_; }
    bool HasTarget(const std::string& targetName) const;

  private:
    friend class ImageTracker;
    bool loaded_ = false;
    std::string name_, path_;
    std::vector<std::shared_ptr<const TargetModel>> targets_;
};

class ImageTracker {
  public:
    // A new empty data set owned by the tracker.
    DataSet* CreateDataSet();
    // Removes an inactive data set (its image-target components stay, unbound). False when
    // unknown or active.
    bool DestroyDataSet(DataSet* dataSet);
    // Every data set, in creation order.
    std::vector<DataSet*> GetDataSets() const;
    // The active data sets, in activation order.
    std::vector<DataSet*> GetActiveDataSets() const;
    // False for an unknown or unloaded data set; true when it is (or already was) active.
    bool ActivateDataSet(DataSet* dataSet);
    // False when the data set is not active.
    bool DeactivateDataSet(DataSet* dataSet);
    // Starts tracking; false when the engine is not initialised.
    bool Start();
    void Stop();
    bool IsActive() const { return running_; }

    // The targets of the active data sets, each once (what the tracker looks for).
    std::vector<std::shared_ptr<const TargetModel>> ActiveTargets() const;
    // Forgets every data set (the engine's reset between worlds).
    void Clear();

  private:
    void TargetsChanged();
    std::vector<std::unique_ptr<DataSet>> dataSets_;
    std::vector<DataSet*> active_;
    bool running_ = false;
};

}  // namespace platform::ar

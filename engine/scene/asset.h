#pragma once
// Asset references by resource path. Modules that own an asset type (textures, materials,
// meshes, clips, controllers, fonts) register a loader; scene files then name assets by path and
// the loader supplies them. Loaders run on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/type_registry.h"

namespace engine {

class AssetLoaders {
  public:
    // Loader of T: returns the asset, or null after filling `error`.
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& path, std::string& error)>;

    template <class T>
    static void Register(Loader<T> loader) {
        RegisterErased(typeid(T),
                       [loader](const std::string& p, std::string& e) -> std::shared_ptr<void> {
                           return loader(p, e);
                       });
    }
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path, std::string& error) {
        bool registered = false;
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path, error, registered));
    }
    static bool HasLoader(std::type_index type);
    static void Unregister(std::type_index type);

    using ErasedLoader = std::function<std::shared_ptr<void>(const std::string&, std::string&)>;
    static void RegisterErased(std::type_index type, ErasedLoader loader);
    // `registered` tells whether a loader exists; without one the result is null and error empty.
    static std::shared_ptr<void> LoadErased(std::type_index type, const std::string& path,
                                            std::string& error, bool& registered);
};

// A reference to an asset of type T: its resource path and, once loaded, the asset.
template <class T>
class Asset {
  public:
    Asset() = default;
    explicit Asset(std::string path, std::shared_ptr<T> ptr = nullptr)
        : path_(std::move(path)), ptr_(std::move(ptr)) {}
    const std::string& path() const { return path_; }
    T* get() const { return ptr_.get(); }
    const std::shared_ptr<T>& shared() const { return ptr_; }
    T* operator->() const { return ptr_.get(); }
    explicit operator bool() const { return ptr_ != nullptr; }
    // Loads through the registered loader when not loaded yet; false (logged) on failure.
    bool Resolve();

  private:
    std::string path_;
    std::shared_ptr<T> ptr_;
};

namespace detail {
bool ReadAssetPath(std::string& path, const nlohmann::json& j, FieldReader& r);
void WriteAssetPath(const std::string& path, nlohmann::json& j);
void LogAssetError(const std::string& path, const std::string& error);
}  // namespace detail

template <class T>
bool Asset<T>::Resolve() {
    if (ptr_ || path_.empty()) return ptr_ != nullptr;
    std::string error;
    ptr_ = AssetLoaders::Load<T>(path_, error);
    if (!ptr_) detail::LogAssetError(path_, error);
    return ptr_ != nullptr;
}

// Scene form: the resource path as a string, or null.
template <class T>
struct FieldTraits<Asset<T>> {
    static constexpr ValueKind kKind = ValueKind::None;
    static constexpr bool kHasReferences = false;
    static std::string TypeName() { return "asset path"; }
    static bool Read(Asset<T>& out, const nlohmann::json& j, FieldReader& r) {
        std::string path;
        if (!detail::ReadAssetPath(path, j, r)) return false;
        if (path.empty()) {
            out = Asset<T>();
            return true;
        }
        bool failed = false;
        auto p = std::static_pointer_cast<T>(r.LoadAsset(typeid(T), path, failed));
        if (failed) return false;
        out = Asset<T>(path, std::move(p));
        return true;
    }
    static void Write(const Asset<T>& v, nlohmann::json& j, const FieldWriter&) {
        detail::WriteAssetPath(v.path(), j);
    }
    static bool ToValue(const Asset<T>&, Value&) { return false; }
    static bool FromValue(Asset<T>&, const Value&) { return false; }
    static void Remap(Asset<T>&, const ObjectRemap&) {}
};

}  // namespace engine

#pragma once

#include <glib-object.h>

#include <memory>

namespace quorvel::platform::linuxdesktop {

/// Owners of GLib references, so that no early return forgets one.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GArrayUnref {
  void operator()(GArray* array) const {
    if (array) g_array_unref(array);
  }
};
struct VariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
struct MainContextUnref {
  void operator()(GMainContext* context) const {
    if (context) g_main_context_unref(context);
  }
};
struct GHashTableUnref {
  void operator()(GHashTable* table) const {
    if (table) g_hash_table_unref(table);
  }
};

/// Holds one reference of a GObject (AtspiAccessible, AtspiText, ...).
template <typename T>
using GObjectOwned = std::unique_ptr<T, GObjectUnref>;
/// Holds memory from g_malloc (strings, AtspiRect).
template <typename T>
using GMemoryOwned = std::unique_ptr<T, GFree>;
using GHashTableOwned = std::unique_ptr<GHashTable, GHashTableUnref>;
using GArrayOwned = std::unique_ptr<GArray, GArrayUnref>;
using VariantOwned = std::unique_ptr<GVariant, VariantUnref>;
using GErrorOwned = std::unique_ptr<GError, GErrorFree>;
using MainContextOwned = std::unique_ptr<GMainContext, MainContextUnref>;

/// Owns a main-loop source by its id: removed when replaced or destroyed.
class SourceOwned {
 public:
  SourceOwned() = default;
  SourceOwned(const SourceOwned&) = delete;
  SourceOwned& operator=(const SourceOwned&) = delete;
  ~SourceOwned() { reset(); }
  void reset(guint id = 0) {
    if (id_) g_source_remove(id_);
    id_ = id;
  }
  /// The source ended by itself (its callback returned G_SOURCE_REMOVE).
  void ended() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

/// Takes over the reference a libatspi call returned (null stays null).
template <typename T>
GObjectOwned<T> adoptObject(T* object) {
  return GObjectOwned<T>(object);
}

/// Takes a reference of its own on an object held elsewhere.
template <typename T>
GObjectOwned<T> retainObject(T* object) {
  if (object) g_object_ref(object);
  return GObjectOwned<T>(object);
}

}  // namespace quorvel::platform::linuxdesktop

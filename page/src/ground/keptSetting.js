// A setting kept in local storage as JSON under `key`: `read(storage)`
// answers it cleaned by `clean` (the defaults where it is missing, damaged or
// storage cannot be read); `write(storage, value)` keeps the cleaned value,
// logs a failure with `failure` and answers the cleaned value all the same.
export function keptSetting(key, clean, failure) {
  return {
    read(storage) {
      try {
        const text = storage.getItem(key);
        return clean(text ? JSON.parse(text) : null);
      } catch {
        return clean(null);
      }
    },
    write(storage, value) {
      const cleaned = clean(value);
      try {
        storage.setItem(key, JSON.stringify(cleaned));
      } catch (error) {
        console.error(failure, error);
      }
      return cleaned;
    },
  };
}

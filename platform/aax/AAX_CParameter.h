/*
 * Defines the parameter interface the manager stores and a templated parameter that keeps one
 * normalised double and derives everything else from it. A taper delegate converts between that
 * value and the real value of type T, and a display delegate turns the real value into text, so
 * GetValueString and GetValueAsInt32 both run normalised, then taper, then display or rounding.
 * Each parameter clones the delegates it is given and owns the clones, so the caller may pass
 * temporaries. The value is an atomic loaded with acquire and stored with release; step count and
 * type are plain fields.
 */
#pragma once
// Parameters of an effect-parameters object: an identifier, a name, a value
// kept normalised to 0..1 (safe to read and write from any thread), a taper
// that maps it to the real value and a display delegate that writes it as
// text. AAX_CParameter<T> owns copies of the delegates it is given.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

enum AAX_EParameterType : std::int32_t {
  AAX_eParameterType_Continuous = 0,
  AAX_eParameterType_Discrete = 1,
};

class AAX_IParameter {
public:
  virtual ~AAX_IParameter() = default;
  virtual const std::string& Identifier() const = 0;
  virtual const std::string& Name() const = 0;
  virtual double GetNormalizedValue() const = 0;
  // Values outside 0..1 are clamped; a value that is not a number is ignored.
  virtual void SetNormalizedValue(double inValue) = 0;
  virtual double GetNormalizedDefaultValue() const = 0;
  // The real value as a 32-bit integer (rounded): what a data-in packet carries.
  virtual std::int32_t GetValueAsInt32() const = 0;
  virtual std::string GetValueString() const = 0;
  virtual void SetNumberOfSteps(std::uint32_t inSteps) = 0;
  virtual std::uint32_t GetNumberOfSteps() const = 0;
  virtual void SetType(AAX_EParameterType inType) = 0;
  virtual AAX_EParameterType GetType() const = 0;
  virtual bool Automatable() const = 0;
};

// ---- Tapers: normalised value <-> real value ----

template <typename T>
class AAX_ITaperDelegate {
public:
  virtual ~AAX_ITaperDelegate() = default;
  // AAX_CParameter keeps the returned copy in a unique_ptr and deletes it with itself.
  virtual AAX_ITaperDelegate* Clone() const = 0;
  virtual T NormalizedToReal(double inNormalized) const = 0;
  virtual double RealToNormalized(T inReal) const = 0;
};

template <typename T>
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate<T> {
public:
  AAX_CLinearTaperDelegate(T inMin = T(0), T inMax = T(1)) : mMin(inMin), mMax(inMax) {}
  AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  T NormalizedToReal(double inNormalized) const override {
    // With min -24 and max 24, 0.75 gives -24 + 0.75 * 48 = 12; for an integral T the cast
    // truncates, so min 0, max 10 and 0.55 give 5.5, then 5.
    return static_cast<T>(double(mMin) + inNormalized * (double(mMax) - double(mMin)));
  }
  double RealToNormalized(T inReal) const override {
    const double range = double(mMax) - double(mMin);
    // A zero-width range sends every real value to 0.0 rather than dividing by zero.
    return range != 0.0 ? (double(inReal) - double(mMin)) / range : 0.0;
  }

private:
  T mMin;
  T mMax;
};

template <typename T>
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate<T> {
public:
  AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  // 0.5 and above give true (1), anything below gives false; RealToNormalized sends any nonzero
  // real value to 1.0.
  T NormalizedToReal(double inNormalized) const override { return static_cast<T>(inNormalized >= 0.5); }
  double RealToNormalized(T inReal) const override { return inReal ? 1.0 : 0.0; }
};

// ---- Display delegates: real value -> text ----

template <typename T>
class AAX_IDisplayDelegate {
public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual AAX_IDisplayDelegate* Clone() const = 0;
  virtual std::string ValueToString(T inValue) const = 0;
};

// A number with a fixed count of decimals.
template <typename T, int Precision = 2>
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate<T> {
public:
  AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
  std::string ValueToString(T inValue) const override {
    char text[64];
    // Precision goes in as the "%.*f" precision, so the default 2 prints 12 as "12.00"; snprintf
    // cuts output longer than the buffer.
    std::snprintf(text, sizeof text, "%.*f", Precision, double(inValue));
    return text;
  }
};

// One text for false, another for true.
template <typename T>
class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate<T> {
public:
  AAX_CBinaryDisplayDelegate(const char* inFalseText, const char* inTrueText)
      : mFalseText(inFalseText), mTrueText(inTrueText) {}
  AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
  // Any nonzero value selects the true text.
  std::string ValueToString(T inValue) const override { return inValue ? mTrueText : mFalseText; }

private:
  std::string mFalseText;
  std::string mTrueText;
};

// ---- The parameter ----

template <typename T>
class AAX_CParameter final : public AAX_IParameter {
public:
  AAX_CParameter(std::string inIdentifier, std::string inName, T inDefaultValue,
                 const AAX_ITaperDelegate<T>& inTaper, const AAX_IDisplayDelegate<T>& inDisplay,
                 bool inAutomatable)
      : mIdentifier(std::move(inIdentifier)),
        mName(std::move(inName)),
        mTaper(inTaper.Clone()),
        mDisplay(inDisplay.Clone()),
        mAutomatable(inAutomatable) {
    // The default goes through the taper and is clamped, NaN becoming 0.0: a default of 30 on a
    // -24..24 linear taper gives 54 / 48 = 1.125, stored as 1.0.
    mDefault = Clamp(mTaper->RealToNormalized(inDefaultValue), 0.0);
    mValue.store(mDefault, std::memory_order_relaxed);
  }

  const std::string& Identifier() const override { return mIdentifier; }
  const std::string& Name() const override { return mName; }
  double GetNormalizedValue() const override { return mValue.load(std::memory_order_acquire); }
  void SetNormalizedValue(double inValue) override {
    // NaN returns here and leaves the stored value unchanged, so the fallback handed to Clamp
    // below is never reached for NaN.
    if (std::isnan(inValue)) return;
    mValue.store(Clamp(inValue, inValue), std::memory_order_release);
  }
  double GetNormalizedDefaultValue() const override { return mDefault; }
  std::int32_t GetValueAsInt32() const override {
    // std::lround rounds halves away from zero: 2.5 becomes 3, -2.5 becomes -3; for a bool T, true
    // becomes 1.
    return static_cast<std::int32_t>(std::lround(double(GetValue())));
  }
  std::string GetValueString() const override { return mDisplay->ValueToString(GetValue()); }
  void SetNumberOfSteps(std::uint32_t inSteps) override { mSteps = inSteps; }
  std::uint32_t GetNumberOfSteps() const override { return mSteps; }
  void SetType(AAX_EParameterType inType) override { mType = inType; }
  AAX_EParameterType GetType() const override { return mType; }
  bool Automatable() const override { return mAutomatable; }

  // Recomputed from the atomic on each call, so it follows the latest stored value.
  T GetValue() const { return mTaper->NormalizedToReal(GetNormalizedValue()); }

private:
  // Limits to 0..1; a NaN input returns inFallback unchanged.
  static double Clamp(double inValue, double inFallback) {
    if (std::isnan(inValue)) return inFallback;
    return inValue < 0.0 ? 0.0 : (inValue > 1.0 ? 1.0 : inValue);
  }

  std::string mIdentifier;
  std::string mName;
  std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
  std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
  bool mAutomatable;
  double mDefault = 0.0;
  std::atomic<double> mValue{0.0};
  std::uint32_t mSteps = 0;
  AAX_EParameterType mType = AAX_eParameterType_Continuous;
};

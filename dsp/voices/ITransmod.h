#pragma once

namespace VDSP
{
/** A modulation matrix as the graph root, the engine adaptor and the editor
    reach it: slots of source x via with a mute, auxiliary source indices,
    the per-voice output rows and a short display history.

    A matrix is owned by its root as a member and never deleted through this
    interface, hence the protected destructor. */
class ITransmod
{
public:
    virtual int GetModCount() = 0;
    virtual int GetAuxModSourceIndex (int i) = 0;
    virtual void SetAuxModSourceIndex (int i, int index) = 0;
    virtual int GetModSourceCount() = 0;
    /** Replaces text with the name of source index (at most length characters). */
    virtual void GetModSourceNameForIndex (int index, char* text, int length) = 0;
    /** index = the source named name (-1 when none); returns the same value. */
    virtual int GetModSourceIndexForName (const char* name, int& index) = 0;
    /** row 0: the slot's source, row 1: its via. Takes effect at SetModSources. */
    virtual void SetModSourceIndex (int row, int slot, int index) = 0;
    /** row 0 or 1: the slot's source or via; row 2 or more: aux index slot. */
    virtual int GetModSourceIndex (int row, int slot) = 0;
    virtual void SetModSourceMute (int slot, int mute) = 0;
    virtual int GetModSourceMute (int slot) = 0;
    /** Resolves every slot's and aux index's source pointers. */
    virtual void SetModSources() = 0;
    virtual const float* GetModSrcFrame (int slot) = 0;
    virtual const float* GetModViaFrame (int slot) = 0;
    virtual const float* GetModAuxFrame (int i) = 0;
    /** The output rows: slot k, voice v at k x 32 + v. */
    virtual float* GetTransmodPointer() = 0;
    /** Copies up to count unread history columns of slot; returns how many. */
    virtual int ReadModBuffers (int slot, float* sources, float* vias, int count) = 0;

protected:
    ~ITransmod() = default;
};
} // namespace VDSP

// Declarations of the subset of the Oracle Call Interface that Tarnwell
// calls, written from Oracle's published prototypes and constant values.
//
// Nothing links against these functions: the Oracle source loads the client
// library at run time and resolves each symbol by name into a pointer of the
// matching *_fn type below. The stand-in library (oraemu) defines them.
#ifndef TARNWELL_OCI_OCI_API_H
#define TARNWELL_OCI_OCI_API_H

#include <stddef.h>

// Scalar types, sized as the published interface sizes them.
typedef signed char sb1;
typedef unsigned char ub1;
typedef signed short sb2;
typedef unsigned short ub2;
typedef signed int sb4;
typedef unsigned int ub4;
typedef signed long long sb8;
typedef unsigned long long ub8;
typedef int sword;
typedef int eword;
typedef unsigned int uword;
typedef unsigned char text;
typedef unsigned char OraText;
typedef void dvoid;
typedef int boolean;

// Opaque handles and descriptors. Only the library knows their layout.
typedef struct OCIEnv OCIEnv;
typedef struct OCIError OCIError;
typedef struct OCISvcCtx OCISvcCtx;
typedef struct OCIStmt OCIStmt;
typedef struct OCIBind OCIBind;
typedef struct OCIDefine OCIDefine;
typedef struct OCIDescribe OCIDescribe;
typedef struct OCIServer OCIServer;
typedef struct OCISession OCISession;
typedef struct OCIParam OCIParam;
typedef struct OCILobLocator OCILobLocator;
typedef struct OCISnapshot OCISnapshot;

// Return codes.
#define OCI_SUCCESS 0
#define OCI_SUCCESS_WITH_INFO 1
#define OCI_NEED_DATA 99
#define OCI_NO_DATA 100
#define OCI_ERROR (-1)
#define OCI_INVALID_HANDLE (-2)
#define OCI_STILL_EXECUTING (-3123)
#define OCI_CONTINUE (-24200)

// Modes.
#define OCI_DEFAULT 0x00000000
#define OCI_THREADED 0x00000001
#define OCI_OBJECT 0x00000002

// Statement execute modes.
#define OCI_EXACT_FETCH 0x00000002
#define OCI_STMT_SCROLLABLE_READONLY 0x00000008
#define OCI_DESCRIBE_ONLY 0x00000010
#define OCI_COMMIT_ON_SUCCESS 0x00000020

// Handle types.
#define OCI_HTYPE_ENV 1
#define OCI_HTYPE_ERROR 2
#define OCI_HTYPE_SVCCTX 3
#define OCI_HTYPE_STMT 4
#define OCI_HTYPE_BIND 5
#define OCI_HTYPE_DEFINE 6
#define OCI_HTYPE_DESCRIBE 7
#define OCI_HTYPE_SERVER 8
#define OCI_HTYPE_SESSION 9

// Descriptor types.
#define OCI_DTYPE_LOB 50
#define OCI_DTYPE_SNAP 51
#define OCI_DTYPE_RSET 52
#define OCI_DTYPE_PARAM 53
#define OCI_DTYPE_ROWID 54
#define OCI_DTYPE_FILE 56

// Attributes of handles.
#define OCI_ATTR_FNCODE 1
#define OCI_ATTR_OBJECT 2
#define OCI_ATTR_NONBLOCKING_MODE 3
#define OCI_ATTR_SQLCODE 4
#define OCI_ATTR_ENV 5
#define OCI_ATTR_SERVER 6
#define OCI_ATTR_SESSION 7
#define OCI_ATTR_TRANS 8
#define OCI_ATTR_ROW_COUNT 9
#define OCI_ATTR_SQLFNCODE 10
#define OCI_ATTR_PREFETCH_ROWS 11
#define OCI_ATTR_NESTED_PREFETCH_ROWS 12
#define OCI_ATTR_PREFETCH_MEMORY 13
#define OCI_ATTR_NESTED_PREFETCH_MEMORY 14
#define OCI_ATTR_CHAR_COUNT 15
#define OCI_ATTR_FSPRECISION 16  // ub1: fractional seconds of a datetime or interval
#define OCI_ATTR_LFPRECISION 17  // ub1: leading field of an interval
#define OCI_ATTR_PARAM_COUNT 18
#define OCI_ATTR_USERNAME 22
#define OCI_ATTR_PASSWORD 23
#define OCI_ATTR_STMT_TYPE 24
#define OCI_ATTR_CHARSET_ID 31
#define OCI_ATTR_CHARSET_FORM 32
#define OCI_ATTR_SERVER_STATUS 143
#define OCI_ATTR_ROWS_FETCHED 197

// Server status (OCI_ATTR_SERVER_STATUS).
#define OCI_SERVER_NOT_CONNECTED 0x0
#define OCI_SERVER_NORMAL 0x1

// Attributes of a select-list parameter (OCI_DTYPE_PARAM), with the width
// each is returned in.
#define OCI_ATTR_DATA_SIZE 1  // ub2: maximum size in bytes
#define OCI_ATTR_DATA_TYPE 2  // ub2: internal type code
#define OCI_ATTR_DISP_SIZE 3  // ub2
#define OCI_ATTR_NAME 4       // OraText* and its length in the size out
#define OCI_ATTR_PRECISION 5  // sb2 for a select-list column
#define OCI_ATTR_SCALE 6      // sb1
#define OCI_ATTR_IS_NULL 7    // ub1: the column allows NULL
#define OCI_ATTR_TYPE_NAME 8
#define OCI_ATTR_SCHEMA_NAME 9
#define OCI_ATTR_CHAR_USED 285  // ub1
#define OCI_ATTR_CHAR_SIZE 286  // ub2

// Statement types (OCI_ATTR_STMT_TYPE, ub2).
#define OCI_STMT_SELECT 1
#define OCI_STMT_UPDATE 2
#define OCI_STMT_DELETE 3
#define OCI_STMT_INSERT 4
#define OCI_STMT_CREATE 5
#define OCI_STMT_DROP 6
#define OCI_STMT_ALTER 7
#define OCI_STMT_BEGIN 8
#define OCI_STMT_DECLARE 9

// Statement syntax for OCIStmtPrepare.
#define OCI_NTV_SYNTAX 1
#define OCI_V7_SYNTAX 2
#define OCI_V8_SYNTAX 3

// Fetch orientation.
#define OCI_FETCH_CURRENT 0x01
#define OCI_FETCH_NEXT 0x02
#define OCI_FETCH_FIRST 0x04
#define OCI_FETCH_LAST 0x08
#define OCI_FETCH_PRIOR 0x10
#define OCI_FETCH_ABSOLUTE 0x20
#define OCI_FETCH_RELATIVE 0x40

// Piece of a piecewise operation (LOB reads and callbacks).
#define OCI_ONE_PIECE 0
#define OCI_FIRST_PIECE 1
#define OCI_NEXT_PIECE 2
#define OCI_LAST_PIECE 3

// Character-set forms.
#define SQLCS_IMPLICIT 1
#define SQLCS_NCHAR 2
#define SQLCS_EXPLICIT 3
#define SQLCS_FLEXIBLE 4
#define SQLCS_LIT_NULL 5

// Indicator values.
#define OCI_IND_NOTNULL 0
#define OCI_IND_NULL (-1)

// Largest error text OCIErrorGet produces.
#define OCI_ERROR_MAXMSG_SIZE 1024

// External and internal data type codes.
#define SQLT_CHR 1
#define SQLT_NUM 2
#define SQLT_INT 3
#define SQLT_FLT 4
#define SQLT_STR 5
#define SQLT_VNU 6
#define SQLT_PDN 7
#define SQLT_LNG 8
#define SQLT_VCS 9
#define SQLT_NON 10
#define SQLT_RID 11
#define SQLT_DAT 12
#define SQLT_VBI 15
#define SQLT_BFLOAT 21
#define SQLT_BDOUBLE 22
#define SQLT_BIN 23
#define SQLT_LBI 24
#define SQLT_UIN 68
#define SQLT_SLS 91
#define SQLT_LVC 94
#define SQLT_LVB 95
#define SQLT_AFC 96
#define SQLT_AVC 97
#define SQLT_IBFLOAT 100
#define SQLT_IBDOUBLE 101
#define SQLT_CUR 102
#define SQLT_RDD 104
#define SQLT_LAB 105
#define SQLT_OSL 106
#define SQLT_NTY 108
#define SQLT_REF 110
#define SQLT_CLOB 112
#define SQLT_BLOB 113
#define SQLT_BFILEE 114
#define SQLT_CFILEE 115
#define SQLT_RSET 116
#define SQLT_NCO 122
#define SQLT_VST 155
#define SQLT_ODT 156
#define SQLT_DATE 184
#define SQLT_TIME 185
#define SQLT_TIME_TZ 186
#define SQLT_TIMESTAMP 187
#define SQLT_TIMESTAMP_TZ 188
#define SQLT_INTERVAL_YM 189
#define SQLT_INTERVAL_DS 190
#define SQLT_TIMESTAMP_LTZ 232
#define SQLT_FILE SQLT_BFILEE
#define SQLT_CFILE SQLT_CFILEE
#define SQLT_BFILE SQLT_BFILEE

// The library that defines these functions builds with TARNWELL_OCI_EXPORT
// set to its visibility attribute; everyone else sees plain declarations.
#ifndef TARNWELL_OCI_EXPORT
#define TARNWELL_OCI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Callback of a LOB read with a callback function (not used by Tarnwell).
typedef sb4 (*OCICallbackLobRead)(void *ctxp, const void *bufp, ub4 len, ub1 piece);

TARNWELL_OCI_EXPORT sword OCIInitialize(ub4 mode, void *ctxp,
                                        void *(*malocfp)(void *ctxp, size_t size),
                                        void *(*ralocfp)(void *ctxp, void *memptr, size_t newsize),
                                        void (*mfreefp)(void *ctxp, void *memptr));

TARNWELL_OCI_EXPORT sword OCIEnvInit(OCIEnv **envp, ub4 mode, size_t xtramem_sz, void **usrmempp);

// Creates an environment in one call. charset and ncharset fix the client's
// character sets; 0 takes them from NLS_LANG and NLS_NCHAR.
TARNWELL_OCI_EXPORT sword OCIEnvNlsCreate(OCIEnv **envhpp, ub4 mode, void *ctxp,
                                          void *(*malocfp)(void *ctxp, size_t size),
                                          void *(*ralocfp)(void *ctxp, void *memptr, size_t newsize),
                                          void (*mfreefp)(void *ctxp, void *memptr), size_t xtramemsz,
                                          void **usrmempp, ub2 charset, ub2 ncharset);

TARNWELL_OCI_EXPORT sword OCIHandleAlloc(const void *parenth, void **hndlpp, ub4 type, size_t xtramem_sz,
                                         void **usrmempp);

TARNWELL_OCI_EXPORT sword OCIHandleFree(void *hndlp, ub4 type);

TARNWELL_OCI_EXPORT sword OCIServerAttach(OCIServer *srvhp, OCIError *errhp, const OraText *dblink,
                                          sb4 dblink_len, ub4 mode);

TARNWELL_OCI_EXPORT sword OCIServerDetach(OCIServer *srvhp, OCIError *errhp, ub4 mode);

TARNWELL_OCI_EXPORT sword OCIAttrSet(void *trgthndlp, ub4 trghndltyp, void *attributep, ub4 size,
                                     ub4 attrtype, OCIError *errhp);

TARNWELL_OCI_EXPORT sword OCIAttrGet(const void *trgthndlp, ub4 trghndltyp, void *attributep, ub4 *sizep,
                                     ub4 attrtype, OCIError *errhp);

TARNWELL_OCI_EXPORT sword OCILogon(OCIEnv *envhp, OCIError *errhp, OCISvcCtx **svchp,
                                   const OraText *username, ub4 uname_len, const OraText *password,
                                   ub4 passwd_len, const OraText *dbname, ub4 dbname_len);

TARNWELL_OCI_EXPORT sword OCILogoff(OCISvcCtx *svchp, OCIError *errhp);

TARNWELL_OCI_EXPORT sword OCIErrorGet(void *hndlp, ub4 recordno, OraText *sqlstate, sb4 *errcodep,
                                      OraText *bufp, ub4 bufsiz, ub4 type);

TARNWELL_OCI_EXPORT sword OCIStmtPrepare(OCIStmt *stmtp, OCIError *errhp, const OraText *stmt,
                                         ub4 stmt_len, ub4 language, ub4 mode);

TARNWELL_OCI_EXPORT sword OCIStmtExecute(OCISvcCtx *svchp, OCIStmt *stmtp, OCIError *errhp, ub4 iters,
                                         ub4 rowoff, const OCISnapshot *snap_in, OCISnapshot *snap_out,
                                         ub4 mode);

TARNWELL_OCI_EXPORT sword OCIStmtFetch(OCIStmt *stmtp, OCIError *errhp, ub4 nrows, ub2 orientation,
                                       ub4 mode);

TARNWELL_OCI_EXPORT sword OCIStmtFetch2(OCIStmt *stmtp, OCIError *errhp, ub4 nrows, ub2 orientation,
                                        sb4 scrollOffset, ub4 mode);

TARNWELL_OCI_EXPORT sword OCIParamGet(const void *hndlp, ub4 htype, OCIError *errhp, void **parmdpp,
                                      ub4 pos);

TARNWELL_OCI_EXPORT sword OCIDefineByPos(OCIStmt *stmtp, OCIDefine **defnp, OCIError *errhp,
                                         ub4 position, void *valuep, sb4 value_sz, ub2 dty, void *indp,
                                         ub2 *rlenp, ub2 *rcodep, ub4 mode);

TARNWELL_OCI_EXPORT sword OCIDescriptorAlloc(const void *parenth, void **descpp, ub4 type,
                                             size_t xtramem_sz, void **usrmempp);

TARNWELL_OCI_EXPORT sword OCIDescriptorFree(void *descp, ub4 type);

TARNWELL_OCI_EXPORT sword OCILobCharSetForm(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *locp,
                                            ub1 *csfrm);

// The length of a LOB: characters for a CLOB, bytes for a BLOB.
TARNWELL_OCI_EXPORT sword OCILobGetLength(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp,
                                          ub4 *lenp);

// Note the order: the amount pointer comes before the offset.
TARNWELL_OCI_EXPORT sword OCILobRead(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *amtp,
                                     ub4 offset, void *bufp, ub4 bufl, void *ctxp,
                                     OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm);

#ifdef __cplusplus
}  // extern "C"

// One function-pointer type per call, for resolving the symbols by name
// (dlsym / GetProcAddress). Taken from the declarations above so the two
// can never disagree.
using OCIInitialize_fn = decltype(&OCIInitialize);
using OCIEnvInit_fn = decltype(&OCIEnvInit);
using OCIEnvNlsCreate_fn = decltype(&OCIEnvNlsCreate);
using OCIHandleAlloc_fn = decltype(&OCIHandleAlloc);
using OCIHandleFree_fn = decltype(&OCIHandleFree);
using OCIServerAttach_fn = decltype(&OCIServerAttach);
using OCIServerDetach_fn = decltype(&OCIServerDetach);
using OCIAttrSet_fn = decltype(&OCIAttrSet);
using OCIAttrGet_fn = decltype(&OCIAttrGet);
using OCILogon_fn = decltype(&OCILogon);
using OCILogoff_fn = decltype(&OCILogoff);
using OCIErrorGet_fn = decltype(&OCIErrorGet);
using OCIStmtPrepare_fn = decltype(&OCIStmtPrepare);
using OCIStmtExecute_fn = decltype(&OCIStmtExecute);
using OCIStmtFetch_fn = decltype(&OCIStmtFetch);
using OCIStmtFetch2_fn = decltype(&OCIStmtFetch2);
using OCIParamGet_fn = decltype(&OCIParamGet);
using OCIDefineByPos_fn = decltype(&OCIDefineByPos);
using OCIDescriptorAlloc_fn = decltype(&OCIDescriptorAlloc);
using OCIDescriptorFree_fn = decltype(&OCIDescriptorFree);
using OCILobCharSetForm_fn = decltype(&OCILobCharSetForm);
using OCILobGetLength_fn = decltype(&OCILobGetLength);
using OCILobRead_fn = decltype(&OCILobRead);
#endif  // __cplusplus

#endif  // TARNWELL_OCI_OCI_API_H
